#include "reports/SaveFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavrel::SaveFolder {

namespace {

QString& kept()
{
    static QString folder;
    return folder;
}

} // namespace

QString last()
{
    if (!kept().isEmpty() && QFileInfo(kept()).isDir())
        return kept();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void remember(const QString& savedFile)
{
    kept() = QFileInfo(savedFile).absolutePath();
}

QString offered(const QString& fileName)
{
    return QDir(last()).filePath(fileName);
}

} // namespace tavrel::SaveFolder
