#pragma once

#include "import/StatementLine.h"

#include <QString>

namespace tavrel {

// OFX and QFX statements, read with libofx. The amounts and dates are taken from the file's own
// text of each transaction (TRNAMT, DTPOSTED), read exactly, so that no amount passes through a
// floating-point number and no date moves with the time zone; libofx reads everything else.
namespace OfxStatement {

BankStatement read(const QString& path);
// True when the start of `head` looks like an OFX or QFX file.
bool looksLike(const QByteArray& head);

} // namespace OfxStatement
} // namespace tavrel
