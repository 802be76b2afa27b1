/*
 * Builds the about box and puts a simple yes-or-no interface on the platform's line prompt. The
 * box is assembled entirely in its constructor from product and vendor values plus a slogan read
 * from the settings if they are loaded. InputText is independent of it and touches the caller's
 * string only after a confirmed entry.
 */
#include "core/forms/FormSmallDialogs.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "platform/ui/Messages.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QLabel *NamedLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText); // vendor texts come from the settings file, never markup
    return label;
}

} // namespace

TFormAbout::TFormAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("关于本软件"));
    auto *layout = new QVBoxLayout(this);
    QLabel *title = NamedLabel("lbTitle", ProductTitle, this);
    QFont big = title->font();
    // The font is a changed copy and takes effect only when set back on the label; 9 points become
    // 15.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);
    layout->addWidget(NamedLabel("lbVersion", ProgramVersion, this));

    auto *lines = new QGridLayout;
    const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("    研发单位："), VendorName},
        {QStringLiteral("        地址："), VendorAddress},
        {QStringLiteral("        电话："), VendorPhones},
        {QStringLiteral("    操作系统："), QStringLiteral("Linux")},
        {QStringLiteral("      数据库："), QStringLiteral("SQLite,PostgreSQL")},
    };
    for (const auto &[label, value] : rows) {
        // The row is taken before anything is added, because adding the caption raises rowCount
        // and the value must land beside it.
        const int row = lines->rowCount();
        lines->addWidget(new QLabel(label, this), row, 0, Qt::AlignRight);
        lines->addWidget(NamedLabel("", value, this), row, 1);
    }
    // The web address opens in the system's browser; only web addresses are handed on.
    auto *web = new QLabel(this);
    web->setObjectName(QStringLiteral("lbWeb"));
    // fromUserInput supplies a scheme, ordinarily http, when the setting has none, so such an
    // address still passes the test below.
    const QUrl site = QUrl::fromUserInput(VendorWebsite);
    if (!VendorWebsite.isEmpty() && (site.scheme() == QLatin1String("http") || site.scheme() == QLatin1String("https"))) {
        // Both arguments go into one arg call: chained calls could take a percent sequence of the
        // encoded address for a placeholder. Encoding the target and escaping the shown text keep
        // quotes and angle brackets in the setting from being read as markup.
        web->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(site.toString(QUrl::FullyEncoded), VendorWebsite.toHtmlEscaped()));
        web->setCursor(Qt::PointingHandCursor);
        connect(web, &QLabel::linkActivated, this, [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
    } else {
        web->setTextFormat(Qt::PlainText);
        web->setText(VendorWebsite);
    }
    const int webRow = lines->rowCount();
    lines->addWidget(new QLabel(QStringLiteral("        网站："), this), webRow, 0, Qt::AlignRight);
    lines->addWidget(web, webRow, 1);
    layout->addLayout(lines);
    // The slogan of the product line, a text of the installation.
    if (DefaultIni)
        layout->addWidget(NamedLabel("lbSlogan", DefaultIni->readString(QStringLiteral("Public"), QStringLiteral("Slogan%1").arg(SoftType)), this));

    auto *ok = new QPushButton(QStringLiteral("确定[&O]"), this);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

bool InputText(const QString &caption, const QString &prompt, InputMode mode, QString &text)
{
    // The mode becomes two flags, password and cancel: Plain gives false and true, Password true
    // and true, NoCancel false and false.
    const std::optional<QString> typed
        = ui::InputLine(nullptr, caption, prompt, text, mode == InputMode::Password, mode != InputMode::NoCancel);
    // The optional keeps a cancelled prompt apart from a confirmed empty line, which counts as
    // input and returns true.
    if (!typed)
        return false;
    text = *typed;
    return true;
}
