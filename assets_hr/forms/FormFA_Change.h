#pragma once
// "固定资产" + mode word: the asset card entering (增加), taking out (减少) or editing (修改) an
// asset, with its depreciation page, its equipment and the change voucher.
#include "assets_hr/AssetCards.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
namespace grid {
class DataGrid;
}

class TFormFA_Change : public QDialog {
    Q_OBJECT
public:
    // The card for the mode word, with the code loaded at once when one is given.
    static TFormFA_Change *CreateForMode(QWidget *owner, const QString &code, const QString &modeWord);

    AssetCard &card() { return m_card; }

    void Edit_CodeExit();           // load or start the card of the typed code
    bool SaveCard(bool silent);     // the checks and the save
    void btSaveClick() { (void)SaveCard(false); }
    void btDeleteClick();
    void btVoucherClick();
    // Locks (减少) or unlocks (增加) the controls of at least the tag.
    void SetModeControls(AssetMode mode, int minimumTag);

private:
    TFormFA_Change(QWidget *owner, AssetMode mode);
    QWidget *basicPage();
    QWidget *depreciationPage();
    QWidget *equipmentPage();
    QLineEdit *textBox(QWidget *parent, const char *field, int tag, bool readOnly = false);
    QLineEdit *numberBox(QWidget *parent, const char *field, int tag);
    QComboBox *choiceBox(QWidget *parent, const char *field, const QStringList &choices, int tag);
    QDateEdit *dateBox(QWidget *parent, const char *name, int tag);
    void loadCategories();
    void showCard();
    void showFigures();
    void showTitles();
    void showTitlesOf(const DepreciationTitles &titles);
    void takeNumber(const QString &field, const QString &text);
    void refuseCode(const QString &message);
    void takeDates();
    void showProblem(const CardProblem &problem);
    void editCategories();

    AssetCard m_card;
    AssetMode m_mode;
    QString m_loadedCode;
    QString m_lastCategory; // the default category of the next new card
    bool m_showing = false; // controls being filled from the card

    QLineEdit *m_code = nullptr;
    QTabWidget *m_pages = nullptr;
    QStackedWidget *m_entryOrExit = nullptr;
    QHash<QString, QLineEdit *> m_boxes;
    QHash<QString, QComboBox *> m_choices;
    QComboBox *m_category = nullptr;
    QDateEdit *m_inDate = nullptr, *m_useDate = nullptr, *m_cutDate = nullptr, *m_inDateShown = nullptr;
    QLabel *m_lifeTitle = nullptr, *m_rateTitle = nullptr, *m_amountTitle = nullptr, *m_priorTitle = nullptr,
           *m_workUnitTitle = nullptr;
    QLabel *m_inDateTitle = nullptr;
    QWidget *m_exitFigures = nullptr;
    grid::DataGrid *m_equipmentGrid = nullptr;
    QWidget *m_equipmentNavigator = nullptr;
};
