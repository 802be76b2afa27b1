/*
 * Builds the updater's window from "Default.ini" of the program folder and runs the update inside
 * the click handler of the upgrade button. The settings are read once, in the constructor, so a
 * change of the ini file counts only from the next start. A run fetches the signed list once and
 * hands that one result to UpdateFile for every name.
 */
#include "programs/updater/FormMorvane.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// m_source is read from m_settings, so the header must keep m_settings declared before it: members
// are initialised in the order of their declaration.
TFormMorvane::TFormMorvane(const QString &programFolder, QWidget *parent)
    : QWidget(parent), m_programFolder(programFolder),
      m_settings(QDir(programFolder).filePath(QStringLiteral("Default.ini"))),
      m_source(updater::ReadUpdateSource(m_settings))
{
    setWindowTitle(updater::WindowCaption(m_source));
    m_title = new QLabel(updater::TitleLine(m_source));
    m_update = new QPushButton(QStringLiteral("升级[&U]"));
    m_update->setObjectName(QStringLiteral("BitBtn1"));
    auto *close = new QPushButton(QStringLiteral("退出[&E]"));
    close->setObjectName(QStringLiteral("BitBtn2"));
    m_progress = new QProgressBar;
    m_progress->hide();
    m_messages = new QListWidget;
    m_messages->setSelectionMode(QAbstractItemView::NoSelection);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_title, 1);
    buttons->addWidget(m_update);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_progress);
    layout->addWidget(new QLabel(QStringLiteral(" 升级信息：")));
    layout->addWidget(m_messages, 1);
    resize(560, 360);

    connect(m_update, &QPushButton::clicked, this, &TFormMorvane::BitBtn1Click);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void TFormMorvane::BitBtn1Click()
{
    m_update->setEnabled(false);
    m_messages->clear();
    m_progress->show();
    // A failed fetch is not handled here: UpdateFile gets it with each name and gives the reason
    // as that file's line.
    const Result<QList<updater::ManifestEntry>> manifest = updater::FetchManifest(m_source, m_programFolder);
    for (const QString &name : std::as_const(m_source.fileNames)) {
        m_messages->addItem(QStringLiteral("正在下载[%1]，请您耐心等候...").arg(name));
        // The range 0 to 0 shows a busy bar until a download reports its total.
        m_progress->setRange(0, 0);
        m_progress->setValue(0);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const QString outcome = updater::UpdateFile(m_source, manifest, m_programFolder, name, [this](qint64 received, qint64 total) {
            // The bar counts kilobytes: an int holds the size of any program file in them.
            m_progress->setRange(0, total > 0 ? int(total / 1024) + 1 : 0);
            // The + 1 above keeps small files off the busy range: 500 bytes give 0 to 1, 5000
            // bytes give 0 to 5.
            m_progress->setValue(int(received / 1024));
        });
        m_messages->addItem(outcome);
    }
    m_progress->hide();
    m_update->setEnabled(true);
}
