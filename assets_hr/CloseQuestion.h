#pragma once
// The close question of the payroll and attendance windows while rows are unsaved (the short form
// these windows have always asked).
#include <QString>

inline const QString StaffCloseQuestion = QStringLiteral("数据没有保存，您确信要退出吗");
