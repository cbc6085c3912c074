#pragma once

#include <QCoro/QCoroTask>

class CanalHote;
class QWidget;

// Forbids screen capture through a host channel while a secret is on screen, and allows it again
// once the window no longer shows it. The host's answers are ignored: what is guarded behaves the
// same whether or not the host honoured a request.
class GardeCapture
{
public:
    explicit GardeCapture(CanalHote &canal) : m_canal(&canal) {}

    // Sends the forbid; the task completes once the host has answered or failed.
    QCoro::Task<> interdire() const;

    // Allows capture again once fenetre has been repainted without the secret: until that paint
    // reaches the screen, the secret's pixels are still there to be captured. Without a window
    // shown (none, hidden, or the application closing down) the allow is sent at once. An allow
    // still waiting for its repaint is dropped when the same channel sent a forbid after it, or it
    // would lift the new forbid.
    void autoriser(QWidget *fenetre) const;

private:
    CanalHote *m_canal;
};
