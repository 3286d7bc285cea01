// SkinWindow: the show and close animations, played by the window's WindowAnimator on the timer
// MAKELONG(kAnimationTimerId, show). While one runs the window presents nothing else.
#include "framework/SkinWindow.h"

namespace {

UINT_PTR AnimationTimer(bool show) {
    return MAKELONG(kAnimationTimerId, show ? 1 : 0);
}

}  // namespace

void SkinWindow::StartAnimation(bool show) {
    m_animating = true;
    m_animator.Attach(m_hwnd, m_compose_buffer.dc, m_alpha);
    ApplyCornerRegion(false);
    // One direction at a time: both steps move the same counter, so together they would never end.
    KillTimer(m_hwnd, AnimationTimer(!show));
    SetTimer(m_hwnd, AnimationTimer(show), static_cast<UINT>(m_animation_step_ms), nullptr);
}

void SkinWindow::AnimationStep(bool show, UINT_PTR timer_id) {
    std::int32_t& counter = m_animation_counter;
    bool done = true;  // a kind with no steps (0 set while running, or unknown) ends at once
    switch (m_animation_kind) {
        case 1:
            done = show ? m_animator.FadeIn(counter) : m_animator.FadeOut(counter);
            break;
        case 2:
            done = show ? m_animator.SlideInFromLeft(counter) : m_animator.SlideOutToLeft(counter);
            break;
        case 3:
            done = show ? m_animator.SlideInFromRight(counter) : m_animator.SlideOutToRight(counter);
            break;
        case 4:
            done = show ? m_animator.SlideInFromTop(counter) : m_animator.SlideOutToTop(counter);
            break;
        case 5:
            done = show ? m_animator.SlideInFromBottom(counter) : m_animator.SlideOutToBottom(counter);
            break;
        case 6:
            done =
                show ? m_animator.ZoomIn(counter, m_animation_extra) : m_animator.ZoomOut(counter, m_animation_extra);
            break;
        default:
            break;
    }
    if (!done) return;
    KillTimer(m_hwnd, timer_id);
    m_animating = false;
    ApplyCornerRegion(true);
}

void SkinWindow::StopAnimation(std::optional<bool> present) {
    KillTimer(m_hwnd, AnimationTimer(false));
    KillTimer(m_hwnd, AnimationTimer(true));
    m_animator.Detach();
    m_animating = false;
    m_animation_counter = 0;
    m_animation_extra = 0;
    if (present.value_or(false)) PresentRect(RectRecord{});
}
