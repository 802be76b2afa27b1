#pragma once
// Pictures of windows that tests keep for the record: written only when KV_SCREENSHOT_DIR names a
// folder, one <name>.png each, so that a normal run writes nothing.
#include <QDir>
#include <QString>
#include <QWidget>

namespace testing {

// The folder for the pictures; empty when none is asked for.
inline QString ScreenshotFolder()
{
    return qEnvironmentVariable("KV_SCREENSHOT_DIR");
}

// The window as drawn now, as <name>.png in the folder; true when none is asked for or it was written.
inline bool SaveScreenshot(QWidget &window, const QString &name)
{
    const QString folder = ScreenshotFolder();
    return folder.isEmpty() || window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace testing
