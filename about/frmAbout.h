// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;

namespace tivor::about {

// Which program this is and who made it for whom; the way to the help file.
// Modeless and without an owner; it is deleted when closed.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

private:
    void CreateControls();
    void cmdOK_Click();
    void Command1_Click();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    std::array<QLabel*, 4> Label3{};
    QPushButton* Command1 = nullptr;
    QPushButton* cmdOK = nullptr;
};

}  // namespace tivor::about
