/*
 * Shows a boolean parameter as a switch and flips it on a click. A release sends the opposite
 * value to the attachment; the parameter's change returns through parameterCallback, which stores
 * the state and asks for a repaint. Automation and preset changes arrive by that same path, so
 * paint needs only the stored state and the current theme.
 */
#include "kit/Toggle.h"

#include "kit/SharedGfx.h"
#include "kit/Theme.h"

namespace vav
{
    namespace
    {
        // The measures depend on each other: the corner is half the track height, which makes the
        // ends round, and the thumb keeps a margin of (18 - 12) / 2 = 3. The thumb positions in
        // paint follow from this: 3 when off, 34 - 12 - 3 = 19 when on.
        constexpr float trackWidth = 34.0f;
        constexpr float trackHeight = 18.0f;
        constexpr float trackCorner = 9.0f;
        constexpr float thumbSize = 12.0f;
        constexpr float captionX = 43.0f;
    }

    Toggle::Toggle (juce::AudioProcessorValueTreeState& state, const juce::String& paramID, juce::String labelText)
        : label (std::move (labelText))
    {
        if (auto* parameter = state.getParameter (paramID))
            attachment = std::make_unique<juce::ParameterAttachment> (*parameter,
                                                                      [this] (float v) { parameterCallback (v); });

        on = false;

        // Creating the attachment does not report the current value; without this call a parameter
        // that is already on would show as off until it next changed.
        if (attachment != nullptr)
            attachment->sendInitialUpdate();

        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    Toggle::~Toggle() = default;

    void Toggle::parameterCallback (float plainValue)
    {
        // A value of exactly 0.5 counts as off.
        on = plainValue > 0.5f;
        repaint();
    }

    void Toggle::mouseUp (const juce::MouseEvent& e)
    {
        // JUCE sends the release to the component that was pressed, even if the pointer has since
        // left it, so dragging off before letting go cancels the click.
        if (attachment == nullptr || ! getLocalBounds().contains (e.x, e.y))
            return;

        // The new state comes back through parameterCallback, so a host that refuses
        // the change leaves the switch showing the truth.
        attachment->setValueAsCompleteGesture (on ? 0.0f : 1.0f);
    }

    void Toggle::paint (juce::Graphics& g)
    {
        const auto& palette = currentPalette();
        const auto& accent = accentColours();
        // Centres the track vertically: a height of 30 puts its top at 6.
        const auto ty = ((float) getHeight() - trackHeight) * 0.5f;

        juce::Colour thumbColour;
        float thumbX;

        if (on)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (accent.start), 0.0f, 0.0f,
                                                     juce::Colour (accent.end), trackWidth, 0.0f, false));
            g.fillRoundedRectangle (0.0f, ty, trackWidth, trackHeight, trackCorner);
            thumbColour = juce::Colours::white;
            thumbX = 19.0f;
        }
        else
        {
            g.setColour (juce::Colour (palette.trackOff));
            g.fillRoundedRectangle (0.0f, ty, trackWidth, trackHeight, trackCorner);
            g.setColour (juce::Colour (palette.outline));
            g.drawRoundedRectangle (0.5f, ty + 0.5f, trackWidth - 1.0f, trackHeight - 1.0f, trackCorner, 1.0f);
            thumbColour = juce::Colour (palette.muted);
            thumbX = 3.0f;
        }

        g.setColour (thumbColour);
        g.fillEllipse (thumbX, ty + 3.0f, thumbSize, thumbSize);

        g.setColour (juce::Colour (palette.textPrimary));
        // A widget narrower than 43 gets a caption area of zero width, not a negative one.
        drawTrackedText (g, label,
                         { captionX, 0.0f, juce::jmax ((float) getWidth() - captionX, 0.0f), (float) getHeight() },
                         makeFont (10.5f, FontWeights::bold), 2.0f, juce::Justification::centredLeft);
    }
}
