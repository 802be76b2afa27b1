/*
 * Shows and saves the settings for reaching the head-office database. The constructor builds the
 * controls and connects them, then loads the stored settings; saving gathers the boxes into one
 * settings value and passes the typed password beside it. The mode list keeps the value to be
 * stored as item data, apart from the text on display. The password is not loaded back into its
 * box.
 */
#include "core/forms/FormZT_JK_Database.h"
#include "core/HeadOffice.h"
#include "core/WindowControls.h"
#include "platform/ui/Messages.h"

#include <QColor>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Added to the displayed text only; the item data stays the bare mode, so the mark is never saved.
const QString UnsafeMark = QStringLiteral(" (不安全)");
}

TFormZT_JK_Database::TFormZT_JK_Database(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormZT_JK_Database"));
    setWindowTitle(QStringLiteral("总店数据库服务器(SQLServer)配置"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Creates a box, stores it in the member passed by reference and adds it as a form row, with
    // an optional widget to its right. It captures locals by reference, so it must not be kept
    // beyond the constructor.
    auto edit = [&](QLineEdit *&box, const char *name, const QString &label, QWidget *beside = nullptr) {
        box = new QLineEdit;
        box->setObjectName(QLatin1String(name));
        auto *row = new QHBoxLayout;
        row->addWidget(box, 1);
        if (beside)
            row->addWidget(beside);
        form->addRow(label, row);
    };
    edit(Edit_server, "Edit_server", QStringLiteral("服务器："), new QLabel(QStringLiteral("-> 请填服务器名称、IP或IP伺服器帐号")));
    edit(Edit_user, "Edit_user", QStringLiteral("登录名："));
    edit(Edit_password, "Edit_password", QStringLiteral("密  码："), new QLabel(QStringLiteral("(不填则保留原密码)")));
    Edit_password->setEchoMode(QLineEdit::Password);
    edit(Edit_dbname, "Edit_dbname", QStringLiteral("数据库名："));
    Combo_sslmode = new QComboBox;
    Combo_sslmode->setObjectName(QStringLiteral("Combo_sslmode"));
    // The item's data is the stored value: empty for the default, else the mode.
    Combo_sslmode->addItem(QStringLiteral("默认(require，有根证书时 verify-full)"), QString());
    for (const QString &mode : HeadOfficeSslModes()) {
        Combo_sslmode->addItem(IsUnsafeSslMode(mode) ? mode + UnsafeMark : mode, mode);
        // Colours the item just added, hence count() - 1.
        if (IsUnsafeSslMode(mode))
            Combo_sslmode->setItemData(Combo_sslmode->count() - 1, QColor(Qt::red), Qt::ForegroundRole);
    }
    auto *sslRow = new QHBoxLayout;
    sslRow->addWidget(Combo_sslmode, 1);
    sslRow->addWidget(new QLabel(QStringLiteral("(verify-ca、verify-full 需要服务器证书)")));
    form->addRow(QStringLiteral("加密方式："), sslRow);
    Label_sslwarning = new QLabel(QStringLiteral("不安全：服务器不加密时，登录密码将以明文传送！"));
    Label_sslwarning->setObjectName(QStringLiteral("Label_sslwarning"));
    Label_sslwarning->setStyleSheet(QStringLiteral("color: red"));
    form->addRow(QString(), Label_sslwarning);
    connect(Combo_sslmode, &QComboBox::currentIndexChanged, this,
            [this] { Label_sslwarning->setVisible(IsUnsafeSslMode(Combo_sslmode->currentData().toString())); });
    auto *pickCertificate = new QToolButton;
    pickCertificate->setText(QStringLiteral("..."));
    edit(Edit_sslrootcert, "Edit_sslrootcert", QStringLiteral("根证书："), pickCertificate);
    connect(pickCertificate, &QToolButton::clicked, this, [this] {
        const QString file = ui::OpenFileName(this, QStringLiteral("选择根证书文件"), {}, QStringLiteral("证书文件 (*.crt *.pem);;所有文件 (*)"));
        // An empty name means no file was picked, and must not wipe the path already entered.
        if (!file.isEmpty())
            Edit_sslrootcert->setText(file);
    });
    Spin_timeout = new QSpinBox;
    Spin_timeout->setObjectName(QStringLiteral("Spin_timeout"));
    // The spin box pulls a stored value outside this range to the nearer end, so 0 would show as
    // 1.
    Spin_timeout->setRange(1, MaxHeadOfficeTimeout);
    Spin_timeout->setSuffix(QStringLiteral(" 秒"));
    form->addRow(QStringLiteral("连接超时："), Spin_timeout);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btSave = new QPushButton(QStringLiteral("保存[&S]"));
    btSave->setObjectName(QStringLiteral("btSave"));
    btExit = new QPushButton(QStringLiteral("退出[&E]"));
    btExit->setObjectName(QStringLiteral("btExit"));
    for (QPushButton *b : {btSave, btExit}) {
        // Keeps Enter in a box from pressing 保存.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(btSave, &QPushButton::clicked, this, &TFormZT_JK_Database::btSaveClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
    InstallEnterToTab(this);

    const HeadOfficeSettings settings = ReadHeadOfficeSettings();
    Edit_server->setText(settings.server);
    Edit_user->setText(settings.user);
    Edit_dbname->setText(settings.database);
    // The mode is looked up by item data, so the mark in the text does not matter. The empty
    // default finds the first item.
    Combo_sslmode->setCurrentIndex(Combo_sslmode->findData(settings.sslMode));
    // Needed besides the signal: the first item is already current after filling the list, so
    // loading the default changes no index, emits nothing and would leave the warning showing.
    Label_sslwarning->setVisible(IsUnsafeSslMode(settings.sslMode));
    Edit_sslrootcert->setText(settings.rootCertificate);
    Spin_timeout->setValue(settings.connectTimeout);
}

void TFormZT_JK_Database::btSaveClick()
{
    // The braces fill the settings by position: server, user, database, mode, time-out, root
    // certificate. Several neighbours are plain texts, so a swap would still compile.
    const Outcome saved = SaveHeadOfficeSettings(
        {Edit_server->text(), Edit_user->text(), Edit_dbname->text(), Combo_sslmode->currentData().toString(), Spin_timeout->value(),
         Edit_sslrootcert->text()},
        Edit_password->text());
    if (!saved) {
        ui::ShowMsg(this, saved.message(), ui::DefaultCaption, ui::IconError);
        return;
    }
    // Cleared only after a successful save, so a failed one can be retried without retyping. A
    // further save with the box empty then keeps the password just stored.
    Edit_password->clear();
    ui::ShowMsg(this, QStringLiteral("保存成功！"));
}
