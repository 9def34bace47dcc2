// The wire library: the 272-byte frame, the command table, the field readers and writers, code
// page 936 conversion and the payload layout of every command in both directions, each with an
// encoder, a decoder, operator== and a printable form. Pure C++; shared by the client and the
// reference server.
#pragma once

#include "protocol/wire/client_messages.h"
#include "protocol/wire/codepage.h"
#include "protocol/wire/commands.h"
#include "protocol/wire/fields.h"
#include "protocol/wire/frame.h"
#include "protocol/wire/print.h"
#include "protocol/wire/server_messages.h"
