// Message: the modal box of a fatal start-up failure.
#pragma once

#include <string_view>

// Shows a modal box with one OK button and returns when the user confirms it; where no box
// can be shown the text goes to standard error.
void ShowMessage(std::u16string_view caption, std::u16string_view text);
