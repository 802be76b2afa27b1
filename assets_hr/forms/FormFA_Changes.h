#pragma once
// "固定资产变动情况": the entry and exit records of a date range.
#include "assets_hr/forms/AssetListWindow.h"

class QCheckBox;
class QComboBox;
class QDateEdit;

class TFormFA_Changes : public AssetListWindow {
    Q_OBJECT
public:
    explicit TFormFA_Changes(QWidget *parent = nullptr);

protected:
    bool openRows() override;

private:
    QDateEdit *m_from = nullptr, *m_to = nullptr;
    QComboBox *m_category = nullptr;
    QCheckBox *m_unbooked = nullptr;
};
