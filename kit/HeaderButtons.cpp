/*
 * Paints the header's controls and turns mouse releases on them into onClick calls. The draw
 * functions keep no state: a component's paint() hands them its size and, where it matters, its
 * hover state, glyph or name, and they look the colours up in the theme on each call. A repaint()
 * is therefore enough to bring a control up to date after a hover or theme change. Clicks on icon
 * buttons and the preset field pass through reportClick(), which also arranges a later repaint if
 * a modal window opened. The theme switch instead flips the process-wide lightTheme flag before it
 * calls its onClick.
 */
#include "HeaderButtons.h"

#include "SharedGfx.h"
#include "Theme.h"

namespace vav
{
    namespace
    {
        constexpr float boxCornerRadius = 9.0f;
        constexpr juce::uint8 hoverOutlineAlpha = 0xb2;

        // Leaves the outline colour set on the graphics context, so callers have to choose their
        // own colour before they draw a glyph or text on the box.
        void drawControlBox (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour outline)
        {
            g.setColour (juce::Colour (currentPalette().controlBackground));
            g.fillRoundedRectangle (box, boxCornerRadius);

            g.setColour (outline);
            g.drawRoundedRectangle (box, boxCornerRadius, 1.0f);
        }

        juce::Colour outlineColour (bool highlighted)
        {
            return highlighted ? juce::Colour (accentColours().start).withAlpha (hoverOutlineAlpha)
                               : juce::Colour (currentPalette().outline);
        }

        /** Angle 0 points up and angles grow clockwise, as on a clock face. */
        juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle)
        {
            // Sine drives x and the cosine is subtracted because y grows downwards: an angle of pi
            // / 2 gives the point straight to the right of the centre.
            return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
        }

        // Fills with the colour already set. Even steps are teeth and odd ones valleys, eight of
        // each. Steps lie about 0.393 radians apart and each flat covers 0.34 of that, so the
        // remaining 0.053 forms the slanted flank between a tooth and a valley.
        void drawGear (juce::Graphics& g, juce::Point<float> centre)
        {
            constexpr int numSteps = 16;
            constexpr float toothRadius = 8.0f, valleyRadius = 6.2f, halfSpread = 0.17f, holeDiameter = 5.6f;

            juce::Path gear;
            gear.startNewSubPath (pointOnCircle (centre, toothRadius, -halfSpread));

            for (int i = 0; i < numSteps; ++i)
            {
                const auto radius = (i % 2 == 0) ? toothRadius : valleyRadius;
                const auto theta = (float) i * juce::MathConstants<float>::twoPi / (float) numSteps;

                // Step 0 has its leading corner already, as the start of the sub-path;
                // closeSubPath() later draws the flank from the last valley back to it.
                if (i > 0)
                    gear.lineTo (pointOnCircle (centre, radius, theta - halfSpread));

                gear.lineTo (pointOnCircle (centre, radius, theta + halfSpread));
            }

            gear.closeSubPath();
            gear.addEllipse (centre.x - holeDiameter / 2.0f, centre.y - holeDiameter / 2.0f, holeDiameter, holeDiameter);
            // With even-odd filling the ellipse inside the outline becomes a hole whichever way
            // the two shapes wind.
            gear.setUsingNonZeroWinding (false);
            g.fillPath (gear);
        }

        void drawChevron (juce::Graphics& g, juce::Point<float> centre, bool pointsLeft)
        {
            // The sign of m mirrors the shape: pointing left, the ends lie at x + 2.5 and the tip
            // at x - 2.5.
            const auto m = pointsLeft ? -2.5f : 2.5f;

            juce::Path chevron;
            chevron.startNewSubPath (centre.x - m, centre.y - 5.0f);
            chevron.lineTo (centre.x + m, centre.y);
            chevron.lineTo (centre.x - m, centre.y + 5.0f);

            g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // Even-odd filling leaves out the area that disc and bite share. The bite sits up and to
        // the right of the disc's centre, so the crescent remains at the lower left. The saved
        // state also restores the clip on return, without which whatever is drawn next would be
        // cut to the disc.
        void drawMoon (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour)
        {
            const juce::Rectangle<float> disc (centre.x - 6.0f, centre.y - 6.0f, 12.0f, 12.0f);
            const juce::Rectangle<float> bite (centre.x - 2.2f, centre.y - 8.6f, 11.0f, 11.0f);

            juce::Path discPath;
            discPath.addEllipse (disc);

            juce::Path crescent;
            crescent.addEllipse (disc);
            crescent.addEllipse (bite);
            crescent.setUsingNonZeroWinding (false);

            // The bite reaches beyond the disc; the clip keeps its outer part from
            // showing as a second crescent.
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (discPath);
            g.setColour (colour);
            g.fillPath (crescent);
        }

        constexpr juce::juce_wchar downArrow = 0x25be;

        void drawSun (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour)
        {
            g.setColour (colour);
            g.fillEllipse (centre.x - 3.3f, centre.y - 3.3f, 6.6f, 6.6f);

            for (int i = 0; i < 8; ++i)
            {
                // Eight rays, 45 degrees apart, the first pointing straight up. They start at 5.2,
                // clear of the disc's radius of 3.3.
                const auto angle = (float) i * juce::MathConstants<float>::twoPi / 8.0f;
                const auto inner = pointOnCircle (centre, 5.2f, angle);
                const auto outer = pointOnCircle (centre, 7.2f, angle);
                g.drawLine (inner.x, inner.y, outer.x, outer.y, 1.5f);
            }
        }

        /** JUCE tells a component nothing of the pointer while a modal menu or dialog
            blocks it, so a control that opened one keeps the outline it had when the
            pointer left it for the menu. Once nothing modal blocks it any more, it is
            painted again for where the pointer is then. */
        void repaintOnceUnblocked (juce::Component::SafePointer<juce::Component> control)
        {
            // The control may have been deleted while the window was open; the chain of checks
            // then ends here.
            if (control == nullptr)
                return;

            auto* modal = juce::Component::getCurrentlyModalComponent();

            // A control that sits inside the modal component is not blocked by it and is painted
            // at once. The null test also guarantees a window to attach to further down.
            if (modal == nullptr || ! control->isCurrentlyBlockedByAnotherModalComponent())
            {
                control->repaint();
                return;
            }

            // A menu's own callback may open the next modal window (the preset
            // menu its save dialog), so the check waits until the callbacks of
            // the window that closed have all run.
            auto checkAgain = [control] (int)
            { juce::MessageManager::callAsync ([control]
                                               { repaintOnceUnblocked (control); }); };

            // The manager takes ownership of the callback. With a menu that opens a dialog, the
            // check after the menu closes finds the control still blocked, attaches itself to the
            // dialog and repaints once that has gone too.
            juce::ModalComponentManager::getInstance()->attachCallback (modal, juce::ModalCallbackFunction::create (checkAgain));
        }

        /** Calls onClick; where the click opened a menu or dialog, the control is
            painted again once that has closed. */
        void reportClick (juce::Component& control, const std::function<void()>& onClick)
        {
            if (onClick == nullptr)
                return;

            // Taken before the call because onClick may delete the control; the pointer then reads
            // null and the component is not touched again.
            const juce::Component::SafePointer<juce::Component> safeControl (&control);
            onClick();

            if (safeControl != nullptr && safeControl->isCurrentlyBlockedByAnotherModalComponent())
                repaintOnceUnblocked (safeControl);
        }
    }

    juce::Rectangle<float> getControlBox (int width, int height)
    {
        // A 36 x 36 control gives a box from 0.5 to 35.5, whose one-unit stroke reaches exactly
        // from 0 to 36. A size of 0 gives an empty box rather than a negative one.
        return { 0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0) };
    }

    void drawIconButton (juce::Graphics& g, int width, int height, IconKind kind, bool highlighted)
    {
        const auto box = getControlBox (width, height);
        drawControlBox (g, box, outlineColour (highlighted));

        // Set after the box is drawn, since both glyph functions use the current colour.
        g.setColour (juce::Colour (lightTheme.load() ? 0xff3b4458u : 0xffc9d1dfu));

        if (kind == IconKind::gear)
            drawGear (g, box.getCentre());
        else
            drawChevron (g, box.getCentre(), kind == IconKind::chevronLeft);
    }

    void drawThemeToggle (juce::Graphics& g, int width, int height)
    {
        const auto& palette = currentPalette();
        const auto& accents = accentColours();
        // Read once, so that the thumb and both symbols agree within one paint.
        const bool light = lightTheme.load();

        const auto box = getControlBox (width, height);
        drawControlBox (g, box, juce::Colour (palette.outline));

        auto inner = box.reduced (3.0f);
        // removeFromLeft() also shrinks inner, which leaves the right half for the sun. At a width
        // of 67, inner is 60 wide and each half 30; the reduction makes them 28 wide with a gap of
        // 2 between them.
        const auto moonHalf = inner.removeFromLeft (inner.getWidth() / 2.0f).reduced (1.0f, 0.0f);
        const auto sunHalf = inner.reduced (1.0f, 0.0f);

        const auto thumb = light ? sunHalf : moonHalf;
        g.setGradientFill (juce::ColourGradient (juce::Colour (accents.start), thumb.getTopLeft(),
                                                 juce::Colour (accents.end), thumb.getBottomRight(), false));
        g.fillRoundedRectangle (thumb, 7.0f);

        // The symbol on the thumb is white, the other one recedes.
        drawMoon (g, moonHalf.getCentre(), juce::Colour (light ? 0xff8a93a6u : 0xffffffffu));
        drawSun (g, sunHalf.getCentre(), juce::Colour (light ? 0xffffffffu : 0xff6b7487u));
    }

    void drawPresetBox (juce::Graphics& g, int width, int height, const juce::String& name, bool highlighted)
    {
        const auto& palette = currentPalette();

        const auto box = getControlBox (width, height);
        drawControlBox (g, box, outlineColour (highlighted));

        const auto textArea = box.reduced (12.0f, 0.0f);

        // The name starts at a fixed column after the caption and leaves room for the arrow.
        constexpr float nameLeft = 66.5f, arrowRoom = 16.0f;
        // nameLeft counts from the component's left edge, not from textArea. At a width of 200 the
        // text area ends at 187.5, so the name gets 121 - 16 = 105 units. At 80 just 1 unit is
        // left before the arrow's share, and the clamp makes the width 0 instead of -15.
        const auto nameWidth = juce::jmax (juce::jmax (textArea.getRight() - nameLeft, 0.0f) - arrowRoom, 0.0f);
        const juce::Rectangle<float> nameArea (nameLeft, box.getY(), nameWidth, box.getHeight());

        const auto font = makeFont (12.0f, FontWeights::regular);
        g.setFont (font);

        g.setColour (juce::Colour (palette.textSecondary));
        g.drawText ("PRESET", textArea, juce::Justification::centredLeft, true);

        g.setColour (juce::Colour (palette.textPrimary));
        // A name too long for its area ends in an ellipsis instead of running under the arrow.
        g.drawText (name, nameArea, juce::Justification::centredLeft, true);

        g.setColour (juce::Colour (palette.textSecondary));
        g.setFont (fontForCharacter (font, downArrow));
        g.drawText (juce::String::charToString (downArrow), textArea, juce::Justification::centredRight, true);
    }

    //==============================================================================
    IconButton::IconButton (IconKind kindToShow)
        : kind (kindToShow)
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    // The hover state is not stored: paint() asks isMouseOver(), so entering and leaving need do
    // no more than request a repaint.
    void IconButton::mouseEnter (const juce::MouseEvent&)
    {
        repaint();
    }

    void IconButton::mouseExit (const juce::MouseEvent&)
    {
        repaint();
    }

    void IconButton::mouseUp (const juce::MouseEvent& e)
    {
        // JUCE sends the release to the component that was pressed, wherever the pointer is by
        // then, so the coordinates can be negative or beyond the size. The far edges are
        // exclusive: a width of 36 accepts x from 0 to 35.
        const bool releasedInside = e.x >= 0 && e.x < getWidth() && e.y >= 0 && e.y < getHeight();

        if (releasedInside)
            reportClick (*this, onClick);
    }

    void IconButton::paint (juce::Graphics& g)
    {
        drawIconButton (g, getWidth(), getHeight(), kind, isMouseOver());
    }

    //==============================================================================
    ThemeToggle::ThemeToggle()
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    void ThemeToggle::mouseUp (const juce::MouseEvent&)
    {
        // The flip comes first, so onClick already finds the new theme in force. Nothing here
        // calls repaint(), so the thumb moves when the switch is next painted.
        lightTheme.exchange (! lightTheme.load());

        // A file that cannot be written only costs the choice at the next start.
        saveThemeFile (getThemeFile());

        if (onClick != nullptr)
            onClick();
    }

    void ThemeToggle::paint (juce::Graphics& g)
    {
        drawThemeToggle (g, getWidth(), getHeight());
    }

    //==============================================================================
    PresetBox::PresetBox()
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    void PresetBox::mouseEnter (const juce::MouseEvent&)
    {
        repaint();
    }

    void PresetBox::mouseExit (const juce::MouseEvent&)
    {
        repaint();
    }

    void PresetBox::mouseUp (const juce::MouseEvent&)
    {
        // No position test, unlike IconButton: a press that is dragged off the field and let go
        // elsewhere still counts.
        reportClick (*this, onClick);
    }

    void PresetBox::setName (const juce::String& newName)
    {
        // An unchanged name costs no repaint, so callers may set it as often as they like.
        if (newName == presetName)
            return;

        presetName = newName;
        repaint();
    }

    void PresetBox::paint (juce::Graphics& g)
    {
        drawPresetBox (g, getWidth(), getHeight(), presetName, isMouseOver());
    }
}
