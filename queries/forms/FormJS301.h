#pragma once
// The four analyses of one partner's balance (应收账款分析 TFormJS301, 应付账款分析 TFormJS302,
// 预收账款分析 TFormJS303, 预付账款分析 TFormJS304): modal dialogs made filled for the partner, with
// export, grid print and exit. A dialog whose reading fails is not made: the error is shown instead.
#include "core/forms/GridReportDialog.h"
#include "queries/OpenDocuments.h"

#include <memory>

class QLabel;

class OpenDocumentsDialog : public GridReportDialog {
    Q_OBJECT
public:
    QLabel *StatusBar1 = nullptr; // the advances' explanation; null for the others

protected:
    OpenDocumentsDialog(QWidget *owner, OpenBalance balance, const QString &partnerName);
    // False after the failure was shown.
    bool fill(const QString &partnerCode);

private:
    OpenBalance m_balance;
};

template <OpenBalance Balance>
class OpenDocumentsWindow : public OpenDocumentsDialog {
public:
    // The dialog filled for the partner; null when reading failed (the reason was shown).
    static std::unique_ptr<OpenDocumentsWindow> CreateForPartner(QWidget *owner, const QString &partnerName,
                                                                 const QString &partnerCode)
    {
        std::unique_ptr<OpenDocumentsWindow> dialog(new OpenDocumentsWindow(owner, partnerName));
        if (!dialog->fill(partnerCode))
            return nullptr;
        return dialog;
    }

private:
    OpenDocumentsWindow(QWidget *owner, const QString &partnerName) : OpenDocumentsDialog(owner, Balance, partnerName) {}
};

using TFormJS301 = OpenDocumentsWindow<OpenBalance::Receivable>;
using TFormJS302 = OpenDocumentsWindow<OpenBalance::Payable>;
using TFormJS303 = OpenDocumentsWindow<OpenBalance::AdvanceReceived>;
using TFormJS304 = OpenDocumentsWindow<OpenBalance::Prepaid>;
