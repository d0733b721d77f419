#pragma once
// The program's message boxes. Tests, and runs without anyone at the screen,
// take the messages through an interceptor instead of a box that waits for a
// click.

#include <QString>

#include <functional>

class QWidget;

namespace relata {

enum class MessageKind { Information, Warning, Error };

// Shows a modal box with one OK button, or hands the message to the
// interceptor when one is set.
void ShowMessage(QWidget* parent, const QString& caption, const QString& text, MessageKind kind);

using MessageInterceptor = std::function<void(const QString& caption, const QString& text, MessageKind kind)>;
// Replaces the boxes (an empty function brings them back). Main thread only.
void SetMessageInterceptor(MessageInterceptor interceptor);

// Asks a yes-or-no question in a modal box; true for Yes. With a question
// interceptor set, it answers; else with a message interceptor set, that one
// takes the question as a warning and the answer is No, as nobody is there to
// say yes.
bool AskQuestion(QWidget* parent, const QString& caption, const QString& text);

using QuestionInterceptor = std::function<bool(const QString& caption, const QString& text)>;
// Replaces the question boxes (an empty function brings them back). Main
// thread only.
void SetQuestionInterceptor(QuestionInterceptor interceptor);

// The application title: the program file's name without extension.
QString ApplicationTitle();

// An error's message as a box shows it: with a full stop added when it ends
// without one.
QString WithFullStop(const QString& message);

} // namespace relata
