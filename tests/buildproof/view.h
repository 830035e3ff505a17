#pragma once
// Names a window's function without including any widget header.
void ShowProofWindow();
