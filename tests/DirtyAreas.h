#pragma once

#include <JuceHeader.h>

/** Stands in for the window's peer, which tests and benchmarks have none of.
    Installed on a top-level component as its cached image, it collects every
    area that a repaint anywhere below that component invalidates, in the
    component's own pixels, which is what the peer would be asked to repaint;
    then it paints those areas the way the Linux peer does. Where the component
    has a peer, the areas may be passed on to it as well, so that the real
    window keeps being painted beside the picture. */
class DirtyAreas : public juce::CachedComponentImage
{
public:
    /** The component owns the result, as it owns any cached image. */
    static DirtyAreas& installOn (juce::Component& topLevel, bool passOnToPeer = false)
    {
        auto* areas = new DirtyAreas (topLevel, passOnToPeer);
        topLevel.setCachedComponentImage (areas);
        return *areas;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }
    void releaseResources() override {}

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        region.add (area.getIntersection (owner.getLocalBounds()));
        return passOn;
    }

    const juce::RectangleList<int>& getRegion() const noexcept { return region; }

    /** As the peer paints: one image over the bounds of the areas, kept and
        grown in steps of 32 pixels, each area cleared, the component painted
        clipped to them. Forgets the areas; returns the pixels painted. */
    int paintAsPeer()
    {
        const auto total = region.getBounds();

        if (total.isEmpty())
            return 0;

        if (peerImage.getWidth() < total.getWidth() || peerImage.getHeight() < total.getHeight())
            peerImage = juce::Image (juce::Image::ARGB,
                                     (juce::jmax (peerImage.getWidth(), total.getWidth()) + 31) & ~31,
                                     (juce::jmax (peerImage.getHeight(), total.getHeight()) + 31) & ~31,
                                     false);

        int pixels = 0;

        for (const auto& area : region)
            pixels += area.getWidth() * area.getHeight();

        paintAreas (peerImage, total.getPosition());
        return pixels;
    }

    /** As a window shows it: the areas painted into a picture of the whole
        component that keeps everything else it showed. Forgets the areas. */
    void paintInto (juce::Image& window)
    {
        paintAreas (window, {});
    }

    void forget() { region.clear(); }

private:
    DirtyAreas (juce::Component& topLevel, bool passOnToPeer) : owner (topLevel), passOn (passOnToPeer) {}

    void paintAreas (juce::Image& image, juce::Point<int> imageOrigin)
    {
        // Taken before painting, as the peer does, so that what the paint
        // itself invalidates waits for the next one.
        juce::RectangleList<int> clip;
        clip.swapWith (region);
        clip.offsetAll (-imageOrigin.x, -imageOrigin.y);

        for (const auto& area : clip)
            image.clear (area);

        {
            juce::LowLevelGraphicsSoftwareRenderer context (image, -imageOrigin, clip);
            juce::Graphics g (context);
            owner.paintEntireComponent (g, true);
        }
    }

    juce::Component& owner;
    const bool passOn;
    juce::RectangleList<int> region;
    juce::Image peerImage;
};
