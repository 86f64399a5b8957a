#pragma once

#include "ui/windowtexts.h"

namespace qv {

// The rows of the language table the communication dialog (Tcommuf) shows; beside it in communicationdialog.cpp.
extern const WindowTexts kCommunicationTexts;

} // namespace qv
