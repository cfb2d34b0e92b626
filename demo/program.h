// The program's start-up, shared by main and the tests: the application's
// title and the four windows in their order of creation.
#pragma once

namespace demo {

// Sets the title and creates MainForm, WaitForm, AboutForm and
// ShowBitmapForm in that order. Returns false when a window could not be
// created (the error box has then shown why).
bool CreateForms();
// Destroys the four windows (the main window owns the other three).
void DestroyForms();

}  // namespace demo
