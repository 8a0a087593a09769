#pragma once

#include "import/StatementLine.h"

#include <QString>

namespace tavrel {

// OFX and QFX statements, read with libofx. The amounts and dates are taken from the file's own
// text of each transaction (TRNAMT, DTPOSTED), read exactly, so that no amount passes through a
// floating-point number and no date moves with the time zone; libofx reads everything else.
// Where a line's text comes from: the NAME of each transaction, its MEMO, both, or (Automatic)
// NAME unless it is a code ("130722 CB****6516") or the start of MEMO, in which case MEMO, which
// says more.
enum class OfxText
{
    Automatic,
    Name,
    Memo,
    NameAndMemo,
};

namespace OfxStatement {

// The text of a line from its NAME and MEMO by `choice`.
QString textOf(const QString& name, const QString& memo, OfxText choice);

BankStatement read(const QString& path, OfxText textFrom = OfxText::Automatic);
// True when the start of `head` looks like an OFX or QFX file.
bool looksLike(const QByteArray& head);

} // namespace OfxStatement
} // namespace tavrel
