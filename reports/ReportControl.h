#pragma once

#include <QPointer>
#include <QRect>
#include <QString>

class QWidget;

namespace tavrel {

struct AppContext;
class MessageBoxes;
class ReportPreview;

// The report control of a window: told a template path, a window title and where its preview
// window goes, it runs the template on the staged data and shows the report in a preview window.
// The templates find their staged tables themselves, in the staging files of the folder.
class ReportControl
{
public:
    // Reads the staging files of the context's folder; the context's clock dates the printout.
    ReportControl(const AppContext& context, MessageBoxes& messages, QWidget* previewParent);

    // Preview window left, top, width and height, in pixels: its least size (it opens at most of
    // the screen, centred on its window).
    void setWindowPlacement(const QRect& placement) { m_placement = placement; }
    QRect windowPlacement() const { return m_placement; }
    void setReportFileName(const QString& path) { m_reportFileName = path; }
    const QString& reportFileName() const { return m_reportFileName; }
    void setWindowTitle(const QString& title) { m_title = title; }

    // Runs the report now and shows it in a new preview window. Throws ReportError (template or
    // staged data missing or malformed) or EngineError (a staging file that cannot be read).
    void Run();
    // The preview window of the last run, while it is open.
    ReportPreview* preview() const;

private:
    void placePreview(QWidget* preview) const;

    const AppContext& m_context;
    MessageBoxes& m_messages;
    QPointer<QWidget> m_previewParent;
    QRect m_placement;
    QString m_reportFileName;
    QString m_title;
    QPointer<ReportPreview> m_preview;
};

} // namespace tavrel
