/*
 * Finds the print-format file for a document or report and opens formats for setup and design.
 * PrintFormatMode decides the route: "1" takes the operator's own file, "2" the global format,
 * cached on disk from a blob in the registry table; any other value yields no format.
 * GetDocPrintFormat and GetReportPrintFormat read the registry row, work out a path and return it
 * only if the file exists. Both use shared datasets of FormDM, so a call replaces whatever those
 * held.
 */
#include "core/PrintFormats.h"
#include "core/DataModule.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString CustomFolder = QStringLiteral("自定义打印格式");
const QString CacheFolder = QStringLiteral("全局打印格式");
const QString CacheInfix = QStringLiteral("打印格式");

QString areaRoot(const PrintArea &area)
{
    // AppDir is joined without a slash, so it must end with one; ShippedDocTemplate relies on the
    // same.
    return AppDir + area.folder + QLatin1Char('/');
}

QString slashed(const QString &name)
{
    return QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool hasSeparator(const QString &name)
{
    return name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/'));
}

// The extension of a registry file name, with its dot; ".frf" when it has none.
QString extensionOf(const QString &fileName)
{
    // Slashes are unified first: where only / separates folders, "a.b\x" would otherwise yield the
    // suffix "b\x".
    const QString suffix = QFileInfo(slashed(fileName)).suffix();
    return suffix.isEmpty() ? QStringLiteral(".frf") : QLatin1Char('.') + suffix;
}

// The custom choice of the operator: the settings file over the registry row.
QString customPath(const PrintArea &area, const QString &shortName, const QString &fullName, db::Dataset &row,
                   bool &preview)
{
    preview = PrintFormatIni->readBool(shortName, QStringLiteral("Preview"), row[QStringLiteral("Preview")].asString() == QLatin1String("T"));
    const QString name = PrintFormatIni->readString(shortName, QStringLiteral("FileName"), row[QStringLiteral("FileName")].asString());
    return ResolveFormatFile(area, fullName, name);
}

// The global format from the workstation's cache, extracted again when missing or older than
// the registry's last load.
QString globalPath(const PrintArea &area, const QString &shortName, const QString &cacheName, const QDateTime &loaded)
{
    const QString folder = areaRoot(area) + CacheFolder + QLatin1Char('/');
    QDir().mkpath(folder);
    const QString path = folder + cacheName;
    // A copy stamped before the registry date is deleted, so the next test fails and the blob is
    // fetched again: a file of 10:00:00 goes when the date says 10:05:00. With an invalid date the
    // copy stays.
    if (QFile::exists(path) && loaded.isValid() && FileDateTimeOf(path, 1) < loaded)
        QFile::remove(path);
    if (QFile::exists(path))
        return path;
    // GetReportPrintFormat has its registry row open on this same dataset. Its arguments are
    // worked out before the call, but the row is gone once open runs, so nothing may read it after
    // globalPath.
    db::Dataset &data = FormDM->SQL_DM_1;
    if (data.open(QStringLiteral("select FileData from %1 where ShortName=:name").arg(area.registry),
                  {{QStringLiteral("name"), shortName}}) &&
        !data.isEmpty() && !data.field(0).isNull()) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(data.field(0).asBlob());
        QCoreApplication::processEvents();
    }
    data.close();
    // Returned whether or not a file was written; both callers test the path with isFile.
    return path;
}

// AllRows and AllCopies of an operator's own choice, written into the open registry row only.
void applyCustomCounts(const QString &shortName, db::Dataset &row)
{
    if (!IsRowsPerPageKind(shortName))
        return;
    // GetDocPrintFormat leaves this row open, so AllRows and AllCopies can be read from
    // FormDM->SQL_1 afterwards with the operator's values in place of the registry's.
    row.edit();
    for (const QString &key : {QStringLiteral("AllRows"), QStringLiteral("AllCopies")})
        row[key].setValue(PrintFormatIni->readInteger(shortName, key, row[key].asInteger()));
    row.post();
}

} // namespace

bool IsReportTemplate(const QString &path)
{
    // Case does not matter, so X.FRF passes as well.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("frf") || suffix == QLatin1String("rmf");
}

bool IsRowsPerPageKind(const QString &shortName)
{
    static const QStringList kinds = {"DHD", "RKD", "THD", "DBD", "XTD", "XTD_POS", "XSD", "XSD_POS"};
    return kinds.contains(shortName);
}

bool IsCopiesKind(const QString &shortName)
{
    return shortName == QLatin1String("XSD") || shortName == QLatin1String("XSD_POS");
}

const PrintArea &PrintAreaOf(const QString &code)
{
    static const PrintArea documents{"DJ", "PrintFormatDJ", "GG_PZ", "PrintFormatDJ", QStringLiteral("单据打印格式")};
    static const PrintArea reports{"BB", "PrintFormatBB", "GG_BB", "PrintFormatBB", QStringLiteral("业务报表打印格式")};
    // Every code but "BB" gives the documents area. The areas are static, which keeps the returned
    // reference valid.
    return code == QLatin1String("BB") ? reports : documents;
}

QString PrintFormatMode(const PrintArea &area)
{
    // Administrators get the global format whatever their BM_YG row says, so mode "2" alone does
    // not tell them apart; SetupPrintFormat therefore tests IsAdministrator too.
    if (IsAdministrator())
        return QStringLiteral("2");
    // A column name cannot be bound as a parameter, so modeColumn goes into the text while the
    // operator code is bound.
    return FormDM->MainConnection
        .scalar(QStringLiteral("select %1 from BM_YG where BM=:code").arg(area.modeColumn),
                {{QStringLiteral("code"), CurrentOperatorCode}})
        .toString();
}

QString CustomFormatFolder(const PrintArea &area, const QString &fullName)
{
    return areaRoot(area) + CustomFolder + QLatin1Char('/') + fullName + QLatin1Char('/');
}

QString ResolveFormatFile(const PrintArea &area, const QString &fullName, const QString &name)
{
    // An empty name stays empty, which ends as no format. A name with a separator is taken as a
    // path and not looked up in the area's folders.
    if (name.isEmpty() || hasSeparator(name))
        return slashed(name);
    const QString custom = CustomFormatFolder(area, fullName) + name;
    // For fullName X and name a.frf, 自定义打印格式/X/a.frf under the area's root wins if it exists;
    // otherwise X/a.frf is returned without a test.
    return QFile::exists(custom) ? custom : areaRoot(area) + fullName + QLatin1Char('/') + name;
}

QString ChosenFormatFile(const PrintArea &area, const QString &fullName, const QString &name)
{
    // Has no fallback to the area's plain folder, unlike ResolveFormatFile. An empty name would
    // give the folder itself, so DesignPrintFormat turns one away first.
    return hasSeparator(name) ? slashed(name) : CustomFormatFolder(area, fullName) + name;
}

QDateTime FileDateTimeOf(const QString &path, int kind)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    QDateTime time = kind == 0 ? info.birthTime() : kind == 2 ? info.lastRead() : info.lastModified();
    // Not every file system records a birth time; the modification time stands in.
    if (!time.isValid())
        time = info.lastModified();
    const QTime t = time.time();
    // Drops the milliseconds and takes odd seconds down to even: 10:15:37.8 becomes 10:15:36.
    // globalPath compares this rounded time.
    return QDateTime(time.date(), QTime(t.hour(), t.minute(), t.second() - t.second() % 2));
}

QString GetDocPrintFormat(const QString &shortName, bool &preview)
{
    preview = false;
    const PrintArea &area = PrintAreaOf(QStringLiteral("DJ"));
    const QString mode = PrintFormatMode(area);
    db::Dataset &row = FormDM->SQL_1;
    if (!row.open(QStringLiteral("select FullName,Attribute,FileName,Preview,AllRows,AllCopies,AddDate from GG_PZ "
                                 "where ShortName=:name"),
                  {{QStringLiteral("name"), shortName}}) ||
        row.isEmpty())
        return {};
    const QString fullName = row[QStringLiteral("FullName")].asString();
    QString path;
    if (mode == QLatin1String("1")) {
        path = customPath(area, shortName, fullName, row, preview);
        applyCustomCounts(shortName, row);
    } else if (mode == QLatin1String("2")) {
        preview = row[QStringLiteral("Preview")].asString() == QLatin1String("T");
        // FullName X, Attribute A and file name f.rmf give the cache name X打印格式A.rmf. The whole
        // area shares one cache folder, so the name has to tell the formats apart.
        path = globalPath(area, shortName,
                          fullName + CacheInfix + row[QStringLiteral("Attribute")].asString() +
                              extensionOf(row[QStringLiteral("FileName")].asString()),
                          row[QStringLiteral("AddDate")].asDateTime());
    }
    // Only the global mode falls back to the template under data/reports; in mode "1" a missing
    // file gives an empty result.
    if (mode == QLatin1String("2") && !QFileInfo(path).isFile())
        path = ShippedDocTemplate(shortName);
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

QString ShippedDocTemplate(const QString &shortName)
{
    return AppDir + QStringLiteral("data/reports/") + shortName + QStringLiteral(".frf");
}

QString GetReportPrintFormat(const QString &reportCode, bool &preview, report::ReportEngine *engine)
{
    preview = false;
    const PrintArea &area = PrintAreaOf(QStringLiteral("BB"));
    const QString mode = PrintFormatMode(area);
    db::Dataset &row = FormDM->SQL_DM_1;
    if (!row.open(QStringLiteral("select FullName,FileName,Preview,AddDate from GG_BB where ShortName=:name"),
                  {{QStringLiteral("name"), reportCode}}) ||
        row.isEmpty())
        return {};
    const QString fullName = row[QStringLiteral("FullName")].asString();
    QString path;
    if (mode == QLatin1String("1")) {
        path = customPath(area, reportCode, fullName, row, preview);
    } else if (mode == QLatin1String("2")) {
        preview = row[QStringLiteral("Preview")].asString() == QLatin1String("T");
        const QString cacheName = fullName + CacheInfix + extensionOf(row[QStringLiteral("FileName")].asString());
        path = globalPath(area, reportCode, cacheName, row[QStringLiteral("AddDate")].asDateTime());
    }
    // Reports have no shipped fallback. preview may already be true here, so callers should test
    // the path first.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    // A null engine just asks for the path; a file that is not .frf or .rmf is returned without
    // being loaded.
    if (engine && IsReportTemplate(path))
        (void)engine->loadFromFile(path); // a template that does not load leaves the engine as it was
    return path;
}

void SetupPrintFormat(const QString &area, const QString &shortName, QWidget *parent)
{
    const PrintArea &printArea = PrintAreaOf(area);
    if (!IsAdministrator() && PrintFormatMode(printArea) == QLatin1String("2")) {
        ui::ShowMsg(parent,
                    QStringLiteral("您在[基础资料->员工资料->") + printArea.name +
                        QStringLiteral("]中设置的是使用[全局打印格式]。\r\r您无权进行[打印格式设置(即自定义格式)]操作！"),
                    QStringLiteral("提示"));
        return;
    }
    // Without a chooser set, the call ends here with no message.
    if (PrintFormatChooser)
        PrintFormatChooser(area, shortName, parent);
}

void DesignPrintFormat(QWidget *parent, const PrintArea &area, const QString &fullName, const QString &fileName)
{
    if (fileName.trimmed().isEmpty())
        return;
    const QString path = ChosenFormatFile(area, fullName, fileName);
    if (!QFileInfo(path).isFile()) {
        ui::ShowMsg(parent, fullName + QStringLiteral("格式文件(") + path + QStringLiteral(")不存在！"), ui::DefaultCaption,
                    ui::IconWarning);
        return;
    }
    // The suffix picks the designer: .frf and .rmf open in the report designer, everything else in
    // the receipt designer, if one is set.
    if (IsReportTemplate(path))
        report::DesignReportFile(path, parent);
    else if (ReceiptFormatDesigner)
        ReceiptFormatDesigner(parent, path);
}

QString PrintFormatFilter(const PrintArea &area)
{
    const QString reports = QStringLiteral("报表格式文件 (*.frf *.rmf)");
    // Only documents offer .qmx receipt files; Qt separates filter entries with ";;".
    return area.code == QLatin1String("BB") ? reports : reports + QStringLiteral(";;小票打印格式文件 (*.qmx)");
}
