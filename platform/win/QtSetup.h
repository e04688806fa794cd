#pragma once
// What every program here that shows windows asks of Qt before its first window: Qt's own
// texts in Russian, so that its standard dialogs (files, colours, fonts, the message
// boxes' buttons) speak the language of the windows around them, and none of the notes
// of Qt's platform layer that concern no user (the offscreen platform's "does not support
// propagateSizeHints()", a missing XDG_RUNTIME_DIR that Qt replaces by a folder of its
// own) on standard error.
//
// GUI thread; call once, before or after the application object is made (the
// translations are installed as soon as it exists). A missing translation file leaves
// Qt's English texts and is no error.
namespace QtSetup {

void Prepare();

// True when Qt's Russian translations are installed in the running application.
bool RussianLoaded();

}  // namespace QtSetup
