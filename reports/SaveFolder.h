#pragma once

#include <QString>

namespace tavrel::SaveFolder {

// The folder a report, a chart or an export was last saved in during this run, offered for the
// next one; the user's documents folder before the first.
QString last();
// Keeps the folder of `savedFile` for the next save.
void remember(const QString& savedFile);
// `fileName` in the folder used last.
QString offered(const QString& fileName);

} // namespace tavrel::SaveFolder
