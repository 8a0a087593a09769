#include "import/StatementFile.h"

#include "import/OfxStatement.h"
#include "import/QifStatement.h"

#include <QFile>

namespace tavrel {

namespace {

// Statements of a year of a busy account run to a few megabytes; a larger file is not one.
constexpr qint64 LargestStatement = 256LL * 1024 * 1024;

} // namespace

StatementFile StatementFile::open(const QString& path)
{
    StatementFile f;
    f.path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        f.content.error = QStringLiteral("The file cannot be read: %1").arg(file.errorString());
        return f;
    }
    if (file.size() > LargestStatement) {
        f.content.error = QStringLiteral("The file is too large to be a bank statement.");
        return f;
    }
    f.bytes = file.readAll();
    const QByteArray head = f.bytes.left(4096);
    if (OfxStatement::looksLike(head)) {
        f.kind = Ofx;
        f.bytes.clear();
        f.content = OfxStatement::read(path);
        return f;
    }
    if (head.trimmed().startsWith('!')) {
        f.kind = Qif;
        f.content = QifStatement::read(f.bytes);
        return f;
    }
    f.kind = Csv;
    f.rereadCsv(CsvStatement::recognise(f.bytes));
    return f;
}

void StatementFile::rereadCsv(const CsvSettings& settings)
{
    csv = settings;
    headerLine = CsvStatement::headerLine(bytes, settings);
    content = CsvStatement::read(bytes, settings);
}

} // namespace tavrel
