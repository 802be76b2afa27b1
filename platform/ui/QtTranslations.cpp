#include "platform/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {
namespace {

// Qt 6 names the file types of the file dialogs' lists ("Folder", "File", "%1 File", "Drive")
// under the context of its file icon provider, which the installed catalogue does not hold; the
// file dialog's own context holds the same words.
class FileTypeTranslator final : public QTranslator {
public:
    FileTypeTranslator(const QTranslator &catalogue, QObject *parent) : QTranslator(parent), m_catalogue(catalogue) {}

    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        return m_catalogue.translate("QFileDialog", sourceText, disambiguation, n);
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator &m_catalogue;
};

} // namespace

bool LoadQtTranslations()
{
    // "qt" is the catalogue that pulls in every module's translations (qtbase, qtmultimedia ...).
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(new FileTypeTranslator(*translator, translator));
    return QCoreApplication::installTranslator(translator);
}

} // namespace ui
