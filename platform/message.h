// Message: the modal box of a fatal start-up failure.
#pragma once

#include <string_view>

// Shows a modal box with one OK button and returns when the user confirms it; the text also
// goes to standard error, so that it reaches the player where no box can be shown.
void ShowMessage(std::u16string_view caption, std::u16string_view text);
