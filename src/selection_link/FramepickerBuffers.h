#pragma once
#include <QByteArray>

#include "core/IpcFrame.h"

// The link's byte buffers, shared by its message and its launch code.
namespace FramepickerIPC {
// Framepicker's bytes not yet dispatched: a frame may arrive in pieces, and
// several frames in one read.
IpcFrame::FrameSplitter& incoming();
// Frames written while the talking socket is still connecting.
QByteArray& talkPending();
}  // namespace FramepickerIPC
