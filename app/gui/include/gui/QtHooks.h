#pragma once
// The desktop's side of the libraries' platform hooks (helper/PlatformHooks.h),
// each safe to call from any thread:
//   - messages: a QMessageBox, run on the GUI thread; a caller on another
//     thread waits for the answer (a caller the GUI thread itself waits for
//     must not ask, or both wait forever);
//   - sounds: a QSoundEffect started on the GUI thread, never waited for;
//     silent when the file or an audio device is missing;
//   - links: QDesktopServices::openUrl on the GUI thread;
//   - the event pump: processes Qt events, on the GUI thread only.
// Once the application is gone every hook falls back to doing nothing (the
// message hook to the request's default answer).

// Call on the GUI thread once the QApplication exists.
void InstallQtHooks();
// Back to the libraries' defaults.
void RemoveQtHooks();
