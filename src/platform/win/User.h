#pragma once
// The whole user32/imm32/winmm window layer in one include.

#include "platform/win/Clipboard.h"
#include "platform/win/Cursor.h"
#include "platform/win/Desktop.h"
#include "platform/win/Ime.h"
#include "platform/win/Input.h"
#include "platform/win/Layered.h"
#include "platform/win/Message.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Paint.h"
#include "platform/win/Timer.h"
#include "platform/win/Window.h"
