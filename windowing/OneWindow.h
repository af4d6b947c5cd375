// SPDX-License-Identifier: MIT
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;
class QWidget;

namespace tivor::windowing {

// One window per dictionary file and user. The program that opens a dictionary listens on
// a local socket named after the file; a later start on the same file hands its search
// term (or nothing, to bring the window forward) over that socket and ends.
//
// The socket only its owner can open: on Unix it lives in a folder of the user's runtime
// folder that only they can enter, on Windows it is a named pipe whose access list names
// only them. Each connection carries one term of at most kLookUpTermMax characters, ended
// by a line break; anything longer, or slower than a moment, is dropped unread.
//
// name_ is the socket's full name (empty when no private place for it could be made: the
// program then runs without the channel); server_ listens once Listen succeeded; owner_ is
// the Windows mutex that marks the name as ours (null elsewhere); taking_ is set once Asked
// may be emitted, before which waiting_ holds the last term that came (waited_: one came).
class OneWindow : public QObject {
    Q_OBJECT
public:
    explicit OneWindow(const QString& dictionaryPath, QObject* parent = nullptr);
    ~OneWindow() override;

    // Gives the term to the program already open on this dictionary. True once it has
    // taken it; false when none is open (or it did not answer in time).
    bool HandOver(const QString& term) const;

    // Starts taking terms. A socket left by a program that was killed is replaced; false
    // when another program holds the name (hand over to it) or none can be made.
    bool Listen();

    // Asked is emitted from now on, first for the last term that came before, if any: the
    // window is not ready for terms while it loads, but the channel is already ours.
    void StartTaking();

    // The socket's name (a path on Unix, a pipe's name on Windows); empty without one.
    QString Name() const { return name_; }

signals:
    // Another start asked for this term; empty when it asked for the window only.
    void Asked(const QString& term);

private:
    void TakeConnection();
    // Reads the connection's term once its line is whole, and answers; drops a connection
    // that says too much, or (last) has not said a whole line by now.
    void TakeTerm(QLocalSocket* socket, bool last);

    QString name_;
    QLocalServer server_;
    void* owner_ = nullptr;
    bool taking_ = false;
    bool waited_ = false;
    QString waiting_;
};

// The channel's name for a dictionary: one per canonical file path and user, so that
// another dictionary gets its own window. Makes the private folder on Unix; empty when it
// cannot be made private.
QString ChannelName(const QString& dictionaryPath);

// Shows the window in front of the others, restored if it was minimised, with the focus.
void BringForward(QWidget* window);

}  // namespace tivor::windowing
