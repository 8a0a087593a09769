/*
 * Turns an errno value into the engine's error, with the system's text and only the last component
 * of the path in the message. ENOSPC, EFBIG and EDQUOT become Full; any other value becomes
 * IoError.
 */
#include "data/SystemError.h"

#include "data/EngineError.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace tavrel {

QString SystemErrorText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool NoRoomToWrite(int err)
{
    return err == ENOSPC || err == EFBIG || err == EDQUOT;
}

void RaiseSystemError(int err, const QString& what, const QString& path)
{
    throw EngineError(NoRoomToWrite(err) ? EngineError::Full : EngineError::IoError,
                      QStringLiteral("%1 \"%2\" failed: %3")
                          .arg(what, QFileInfo(path).fileName(), SystemErrorText(err)));
}

} // namespace tavrel
