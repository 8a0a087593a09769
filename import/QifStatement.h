#pragma once

#include "import/StatementLine.h"

#include <QByteArray>

namespace tavrel {

// QIF bank and credit card statements ("!Type:Bank", "!Type:CCard"). Dates and decimal marks are
// recognised from the file, as banks write them in more than one way.
namespace QifStatement {

BankStatement read(const QByteArray& bytes);

} // namespace QifStatement
} // namespace tavrel
