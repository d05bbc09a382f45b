// The forms run time on Qt 6 Widgets.
