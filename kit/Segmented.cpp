/*
 * Shows a parameter's choices as a row of segments and lets a click pick one. The parameter holds
 * the truth: mouseUp() only sends the chosen index to it, and the highlight moves when
 * parameterCallback() receives the new value, so host automation and clicks take the same path.
 * Painting and hit testing divide the width separately, through getSegmentArea() and getIndexAt().
 */
#include "kit/Segmented.h"

#include "kit/SharedGfx.h"
#include "kit/Theme.h"

namespace vav
{
    namespace
    {
        constexpr float margin = 3.5f;
        constexpr float gap = 3.0f;
        constexpr float boxCorner = 10.0f;
        constexpr float segmentCorner = 8.0f;
        constexpr float glowCorner = 9.0f;
        // The type matters: Colour::withAlpha() reads a uint8 as 0 to 255 but a float as 0 to 1.
        // 0x4c is 76, about 30 percent.
        constexpr juce::uint8 glowAlpha = 0x4c;
    }

    Segmented::Segmented (juce::AudioProcessorValueTreeState& state, const juce::String& paramID,
                          juce::StringArray choiceTexts)
        : choices (std::move (choiceTexts))
    {
        // An unknown parameter ID leaves the attachment null; the control then shows its first
        // segment and ignores clicks.
        if (auto* parameter = state.getParameter (paramID))
            attachment = std::make_unique<juce::ParameterAttachment> (*parameter,
                                                                      [this] (float v) { parameterCallback (v); });

        // Set before the initial update, which would otherwise be overwritten by this default.
        selected = 0;

        if (attachment != nullptr)
            attachment->sendInitialUpdate();

        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    Segmented::~Segmented() = default;

    void Segmented::parameterCallback (float plainValue)
    {
        // The plain value is taken as the index, so 2.0 selects the third segment. It is not
        // clamped: a value beyond the choices highlights none.
        selected = juce::roundToInt (plainValue);
        repaint();
    }

    juce::Rectangle<float> Segmented::getSegmentArea (int index) const
    {
        const auto n = (float) choices.size();
        const auto w1 = juce::jmax ((float) getWidth() - 1.0f, 0.0f);
        const auto h1 = juce::jmax ((float) getHeight() - 1.0f, 0.0f);
        // Needs at least one choice, since n divides. With width 211 and three choices, 204 less
        // two gaps of 3 leaves 198, or 66 each, starting at 3.5, 72.5 and 141.5. The 6 is twice
        // the margin without the box's half-unit offset, so change both together.
        const auto segW = (juce::jmax (w1 - 6.0f, 0.0f) - (n - 1.0f) * gap) / n;
        const auto segH = juce::jmax (h1 - 6.0f, 0.0f);

        return { margin + (float) index * (segW + gap), margin, segW, segH };
    }

    int Segmented::getIndexAt (int x) const
    {
        const auto n = choices.size();

        if (getWidth() <= 0)
            return 0;

        // Splits the full width evenly, so gaps and margins are clickable too. At width 211 with
        // three choices, x = 70 gives 0 and x = 71 gives 1, a boundary inside the first gap.
        const auto index = (int) ((float) x / (float) getWidth() * (float) n);
        return juce::jlimit (0, juce::jmax (n - 1, 0), index);
    }

    void Segmented::mouseUp (const juce::MouseEvent& e)
    {
        // Without choices there is nothing to pick; a click must not move the parameter.
        if (attachment == nullptr || choices.isEmpty() || ! getLocalBounds().contains (e.x, e.y))
            return;

        // The highlight moves when the change comes back through parameterCallback.
        attachment->setValueAsCompleteGesture ((float) getIndexAt (e.x));
    }

    void Segmented::paint (juce::Graphics& g)
    {
        const auto& palette = currentPalette();
        const juce::Colour accentStart (accentColours().start), accentEnd (accentColours().end);

        // The half-unit offset lets the one-unit outline cover whole units instead of straddling
        // two.
        const juce::Rectangle<float> box (0.5f, 0.5f, juce::jmax ((float) getWidth() - 1.0f, 0.0f),
                                          juce::jmax ((float) getHeight() - 1.0f, 0.0f));
        g.setColour (juce::Colour (palette.controlBackground));
        g.fillRoundedRectangle (box, boxCorner);
        g.setColour (juce::Colour (palette.outline));
        g.drawRoundedRectangle (box, boxCorner, 1.0f);

        const auto font = makeFont (11.0f, FontWeights::bold);

        for (int i = 0; i < choices.size(); ++i)
        {
            const auto area = getSegmentArea (i);

            if (i == selected)
            {
                // The glow spreads 2 units, less than the gap of 3, so it never touches a
                // neighbouring segment.
                g.setColour (accentStart.withAlpha (glowAlpha));
                g.fillRoundedRectangle ({ area.getX() - 2.0f, area.getY() - 2.0f,
                                          juce::jmax (area.getWidth() + 4.0f, 0.0f),
                                          juce::jmax (area.getHeight() + 4.0f, 0.0f) },
                                        glowCorner);

                g.setGradientFill (juce::ColourGradient (accentStart, area.getTopLeft(),
                                                         accentEnd, area.getBottomRight(), false));
                g.fillRoundedRectangle (area, segmentCorner);
                g.setColour (juce::Colours::white);
            }
            else
            {
                g.setColour (juce::Colour (palette.textSecondary));
            }

            drawTrackedText (g, choices[i], area, font, 2.0f, juce::Justification::centred);
        }
    }
}
