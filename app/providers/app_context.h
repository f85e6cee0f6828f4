#pragma once

namespace karvo {

class ApiService;
class SyncService;
class AuthProvider;
class TaskProvider;
class CategoryProvider;
class NoteProvider;
class SettingsProvider;
class ThemeProvider;
class LocaleProvider;
class NotificationService;

// The shared objects every view may reach, owned by the composition root for the whole
// run. The providers are observable (connect to their changed()); the services are looked
// up but not listened to.
struct AppContext {
    ApiService &api;
    SyncService &sync;
    AuthProvider &auth;
    TaskProvider &tasks;
    CategoryProvider &categories;
    NoteProvider &notes;
    SettingsProvider &settings;
    ThemeProvider &theme;
    LocaleProvider &locale;
    // Holds the day a reminder click or a deep link asks the home screen to open.
    NotificationService &notifications;
};

} // namespace karvo
