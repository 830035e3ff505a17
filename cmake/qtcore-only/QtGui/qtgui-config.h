// Seen first on the include path of the rules libraries (bm_*_core): every
// toolkit GUI header (pictures, fonts, events, windows) reaches this file.
#error "The rules link QtCore only: move the window code into a view file of the folder (see its CMakeLists.txt)."
