#include "frmMain.h"

#include "Alert.h"
#include "Application.h"
#include "ReportList.h"
#include "WordListModel.h"
#include "frmAbout.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolButton>

namespace tivor::mainwindow {

namespace {

// toPlainText() turns no-break spaces into spaces; the raw text keeps every character
// and only marks line breaks as paragraph separators.
QString EditorText(const QPlainTextEdit* edit) {
    QString text = edit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

}  // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    CreateControls();
    CreateMenus();
    ConnectHandlers();
    PlaceOnScreen();
}

frmMain::~frmMain() {
    // The About window has no owner; it goes with the program.
    delete about_.data();
}

bool frmMain::Load(const QString& dictionaryPath) {
    setWindowTitle(windowing::AppTitle());
    store::DbError error;
    gConn = store::Dictionary::OpenDictionary(dictionaryPath, &error);
    if (!gConn) {
        windowing::ShowAlert(this, error.text() + QStringLiteral("\n\n") + dictionaryPath);
        return false;
    }
    model_->setDictionary(gConn.get());
    // A file whose words cannot be read (a damaged one, say) is not worked on.
    return ShowWords(QString());
}

void frmMain::ShowDbError(const store::DbError& error) { windowing::ShowAlert(this, error.text()); }

bool frmMain::ShowWords(const QString& term) {
    store::Listing listing;
    if (store::DbError error = gConn->Search(term, &listing)) {
        ShowDbError(error);  // the previous rows stay
        return false;
    }
    model_->setListing(std::move(listing));
    lstView->scrollToTop();
    return true;
}

void frmMain::ConnectHandlers() {
    connect(txtSearch, &QLineEdit::textChanged, this, &frmMain::txtSearch_Change);
    connect(lstView, &windowing::ReportList::itemClick, this, &frmMain::lstView_ItemClick);
    connect(cmdNew, &QToolButton::clicked, this, &frmMain::cmdNew_Click);
    connect(cmdSave, &QToolButton::clicked, this, &frmMain::cmdSave_Click);
    connect(cmdDelete, &QToolButton::clicked, this, &frmMain::cmdDelete_Click);
    connect(mnuExit, &QAction::triggered, this, &frmMain::mnuExit_Click);
    connect(mnuAbout, &QAction::triggered, this, &frmMain::mnuAbout_Click);
}

void frmMain::txtSearch_Change() { ShowWords(txtSearch->text()); }

void frmMain::lstView_ItemClick(int row) {
    // The row's text is its number, so it leads back to the row itself.
    const int n = model_->index(row, WordListModel::NumberColumn).data().toString().toInt();
    const int position = n - 1;
    QString meaning;
    if (store::DbError error = model_->meaningAt(position, &meaning)) {
        ShowDbError(error);
        return;
    }
    txtWord->setText(model_->index(position, WordListModel::WordColumn).data().toString());
    txtMeaning->setPlainText(meaning);
    gintIdItem->setText(model_->index(position, WordListModel::IdColumn).data().toString());
}

void frmMain::cmdNew_Click() {
    txtWord->clear();
    txtMeaning->clear();
}

void frmMain::cmdSave_Click() {
    if (txtWord->text().isEmpty()) {
        windowing::ShowAlert(this, QStringLiteral("Enter the word. "));
        return;
    }
    if (EditorText(txtMeaning).isEmpty()) {
        windowing::ShowAlert(this, QStringLiteral("Enter the meaning of word."));
        return;
    }
    if (store::DbError error = gConn->Insert(txtWord->text(), EditorText(txtMeaning))) {
        ShowDbError(error);  // the editor keeps what was typed
        return;
    }
    ShowWords(QString());
    txtWord->clear();
    txtMeaning->clear();
}

void frmMain::cmdDelete_Click() {
    bool isNumber = false;
    const qint64 id = gintIdItem->text().toLongLong(&isNumber);
    if (!isNumber) return;  // no row clicked yet: nothing to delete
    if (store::DbError error = gConn->Delete(id)) {
        ShowDbError(error);
        return;
    }
    ShowWords(QString());
    txtWord->clear();
    txtMeaning->clear();
}

void frmMain::mnuExit_Click() { windowing::EndProgram(); }

void frmMain::mnuAbout_Click() {
    if (!about_) about_ = new about::frmAbout;
    about_->show();
    about_->raise();
    about_->activateWindow();
}

}  // namespace tivor::mainwindow
