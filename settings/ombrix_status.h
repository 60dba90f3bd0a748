#pragma once

// Whether the window can tell the user that sending to Ombrix will work.
namespace Settings {

// Whether Ombrix's import service takes a connection now: its api.json read as a send reads it,
// and a connection to 127.0.0.1 on its port made within a second. Blocks: call it off the
// window's thread.
bool ombrixAnswers();

}  // namespace Settings
