// Seen first on the include path of the rules libraries (bm_*_core): every
// widget header reaches this file, so a widget in the rules stops the build.
#error "The rules link QtCore only: move the window code into a view file of the folder (see its CMakeLists.txt)."
