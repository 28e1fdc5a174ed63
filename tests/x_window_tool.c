/*
    Two things an X session without a window manager lacks, for tests that run the
    application on a bare virtual X server:

        x_window_tool hold-atoms
            Creates the ICCCM atoms that a window manager would have created, prints
            "ready" and keeps its connection open until it is killed, so that the
            server keeps them. JUCE looks these atoms up without creating them, and
            a window made while they are missing gets no WM_DELETE_WINDOW protocol
            (and a WM_PROTOCOLS property with atom 0, which the server refuses).

        x_window_tool close TITLE [TIMEOUT_SECONDS]
            Waits for a mapped window with that title and asks it to close the way
            a window manager does when the user clicks its close button: a
            WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. The window is
            not destroyed; the application decides what to do.
*/

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static const char* const windowManagerAtoms[] = {
    "WM_PROTOCOLS",
    "WM_TAKE_FOCUS",
    "WM_DELETE_WINDOW",
    "WM_STATE",
    "WM_CHANGE_STATE",
    "_NET_WM_PING",
};

static _Noreturn void holdAtoms (Display* display)
{
    for (size_t i = 0; i < sizeof (windowManagerAtoms) / sizeof (windowManagerAtoms[0]); ++i)
        XInternAtom (display, windowManagerAtoms[i], False);

    XSync (display, False);
    printf ("ready\n");
    fflush (stdout);

    for (;;)
        pause();
}

/** JUCE writes the title as UTF8_STRING, which XFetchName does not read. */
static int hasTitle (Display* display, Window window, const char* title)
{
    XTextProperty name;
    int found = 0;

    if (XGetWMName (display, window, &name) && name.value != NULL)
    {
        found = name.format == 8 && name.nitems == strlen (title) && memcmp (name.value, title, name.nitems) == 0;
        XFree (name.value);
    }

    return found;
}

static int isMapped (Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes (display, window, &attributes) && attributes.map_state == IsViewable;
}

static int acceptsDeleteWindow (Display* display, Window window, Atom deleteWindow)
{
    Atom* protocols = NULL;
    int count = 0;
    int accepts = 0;

    if (XGetWMProtocols (display, window, &protocols, &count))
    {
        for (int i = 0; i < count; ++i)
            accepts = accepts || protocols[i] == deleteWindow;

        XFree (protocols);
    }

    return accepts;
}

/** Without a window manager, top-level windows are children of the root. */
static Window findWindow (Display* display, const char* title, Atom deleteWindow)
{
    Window root, parent, found = None;
    Window* children = NULL;
    unsigned int count = 0;

    if (! XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count))
        return None;

    for (unsigned int i = 0; i < count && found == None; ++i)
        if (hasTitle (display, children[i], title) && isMapped (display, children[i])
            && acceptsDeleteWindow (display, children[i], deleteWindow))
            found = children[i];

    if (children != NULL)
        XFree (children);

    return found;
}

static int closeWindow (Display* display, const char* title, double timeoutSeconds)
{
    const Atom protocols = XInternAtom (display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
    const struct timespec pause = { 0, 20 * 1000 * 1000 };
    Window window = None;

    for (double waited = 0.0; (window = findWindow (display, title, deleteWindow)) == None; waited += 0.02)
    {
        if (waited > timeoutSeconds)
        {
            fprintf (stderr, "x_window_tool: no mapped window \"%s\" that takes WM_DELETE_WINDOW\n", title);
            return 1;
        }

        nanosleep (&pause, NULL);
    }

    XEvent event;
    memset (&event, 0, sizeof (event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) deleteWindow;
    event.xclient.data.l[1] = CurrentTime;

    if (! XSendEvent (display, window, False, NoEventMask, &event))
    {
        fprintf (stderr, "x_window_tool: could not send WM_DELETE_WINDOW\n");
        return 1;
    }

    XSync (display, False);
    return 0;
}

int main (int argc, char** argv)
{
    if (argc < 2 || (strcmp (argv[1], "hold-atoms") != 0 && (strcmp (argv[1], "close") != 0 || argc < 3)))
    {
        fprintf (stderr, "usage: x_window_tool hold-atoms | close TITLE [TIMEOUT_SECONDS]\n");
        return 2;
    }

    Display* display = XOpenDisplay (NULL);

    if (display == NULL)
    {
        fprintf (stderr, "x_window_tool: cannot open display %s\n", getenv ("DISPLAY") ? getenv ("DISPLAY") : "(unset)");
        return 2;
    }

    if (strcmp (argv[1], "hold-atoms") == 0)
        holdAtoms (display);

    const int status = closeWindow (display, argv[2], argc > 3 ? atof (argv[3]) : 10.0);
    XCloseDisplay (display);
    return status;
}
