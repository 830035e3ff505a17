#pragma once
// The adventure window's own controls beside the game: the icon in the
// notification area with its menu and the wimpy box's typing rule.
class frmStart;

// Called once by each new adventure window, after its controls exist.
void Attach_Window_Controls(frmStart& window);
