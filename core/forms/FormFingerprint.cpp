/*
 * A dialog that shows the progress of a fingerprint reader line by line. Its first showing queues
 * a capture, whose status lines come back through a callback and may arm a timer that accepts the
 * dialog. However it ends, the reader is closed with it.
 */
#include "core/forms/FormFingerprint.h"

#include "core/Fingerprints.h"

#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

TFormFingerprint::TFormFingerprint(QWidget *owner, const QString &mode, devices::FingerprintReader &module)
    : QDialog(owner), m_module(module), m_memo(new QPlainTextEdit(this)), m_closeTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("FormFingerprint"));
    setWindowTitle(mode == QLatin1String("1") ? QStringLiteral("注册指纹信息") : QStringLiteral("验证指纹信息"));
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_memo);
    resize(360, 240);
    m_closeTimer->setSingleShot(true);
    connect(m_closeTimer, &QTimer::timeout, this, &QDialog::accept);
}

TFormFingerprint *TFormFingerprint::CreateForMode(QWidget *owner, const QString &mode)
{
    return new TFormFingerprint(owner, mode, FingerprintModule());
}

void TFormFingerprint::ShowStatus(const QString &text, int seconds)
{
    m_memo->appendPlainText(text);
    m_memo->appendPlainText(QStringLiteral(" "));
    // Starting a running timer restarts it, so the delay counts from the latest line that carried
    // seconds; 2 gives 2000 ms.
    if (seconds > 0)
        m_closeTimer->start(seconds * 1000);
}

void TFormFingerprint::CaptureTemplate()
{
    CapturedTemplate = CaptureFingerprintTemplate(m_module, [this](const QString &text, int seconds) { ShowStatus(text, seconds); });
}

bool TFormFingerprint::MatchFingerprint(const QString &stored)
{
    return ::MatchFingerprint(m_module, stored);
}

void TFormFingerprint::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // Left to the event loop, so that the capture begins only after this handler has returned.
    QTimer::singleShot(0, this, &TFormFingerprint::CaptureTemplate);
}

void TFormFingerprint::done(int result)
{
    // A countdown still running must not accept a dialog that has already ended.
    m_closeTimer->stop();
    m_module.close();
    QDialog::done(result);
}
