#pragma once

#include "import/StatementLine.h"

#include <QByteArray>

#include <optional>

namespace tavrel {

// QIF statements of the account kinds that hold transactions ("!Type:Bank", "!Type:Cash",
// "!Type:CCard", "!Type:Oth A", "!Type:Oth L"). Decimal marks are recognised from the file, and
// the dates' order too unless `order` is given, as programs write them in more than one way.
namespace QifStatement {

BankStatement read(const QByteArray& bytes, std::optional<DateOrder> order = std::nullopt);

} // namespace QifStatement
} // namespace tavrel
