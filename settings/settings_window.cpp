/*
 * Builds the settings window and keeps it in step with the settings and template folders. A user's
 * action runs a signal handler that calls the Model or TemplateFolder, shows a failure as a toast
 * and usually calls refresh(), which copies the model into the widgets. Changes on disk arrive
 * through folder monitors at changed(), which reloads the model after a short delay and then
 * refreshes. Two flags guard this loop: updating_ keeps values set by refresh() from being saved
 * as choices, and allPages_ keeps refresh() off pages that are not made yet.
 */
#include "settings/settings_window.h"

#include <memory>
#include <string>
#include <vector>

#include "actions/failure.h"
#include "platform/translation.h"
#include "settings/installed_applications.h"
#include "settings/ombrix_status.h"
#include "settings/settings_model.h"
#include "settings/template_folder.h"
#include "companion/ombrix.h"
#include "storage/paths.h"

namespace Settings {

namespace {

namespace fs = std::filesystem;

// A widget's name as a screen reader says it, for buttons that show only an icon.
void label(GtkWidget* widget, const std::string& text) {
  gtk_widget_set_tooltip_text(widget, text.c_str());
  // The variadic list of properties and values must end with -1.
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str(), -1);
}

GtkWidget* iconButton(const char* icon, const std::string& text) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  gtk_widget_add_css_class(button, "flat");
  label(button, text);
  return button;
}

GtkWidget* textButton(const char* text) {
  GtkWidget* button = gtk_button_new_with_label(text);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  return button;
}

// A row whose title and subtitle are shown as they are: names may hold "&" or "<".
GtkWidget* plainRow(const std::string& title, const std::string& subtitle = {}) {
  GtkWidget* row = adw_action_row_new();
  // Set before the texts, so that neither is parsed as markup on the way in.
  adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(row), FALSE);
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title.c_str());
  if (!subtitle.empty()) adw_action_row_set_subtitle(ADW_ACTION_ROW(row), subtitle.c_str());
  return row;
}

// The string may be an icon name or an image path, and GIcon's parser takes both. An empty string,
// or one it cannot parse, falls back to the generic program icon. The image holds its own
// reference to the icon, so ours is dropped here.
GtkWidget* applicationIcon(const std::string& icon) {
  GIcon* gicon = icon.empty() ? nullptr : g_icon_new_for_string(icon.c_str(), nullptr);
  GtkWidget* image = gicon ? gtk_image_new_from_gicon(gicon) : gtk_image_new_from_icon_name("application-x-executable");
  if (gicon) g_object_unref(gicon);
  gtk_image_set_icon_size(GTK_IMAGE(image), GTK_ICON_SIZE_LARGE);
  return image;
}

// Connects a plain callable to a signal of any signature; it lives as long as the connection.
// Swapped, so that the callable comes first and the signal's own arguments are not read.
template <typename Function>
void onSignal(gpointer instance, const char* signal, Function function) {
  using Stored = Function;
  // The stored copy is deleted by the closure's notify when the handler is disconnected or the
  // instance goes away. The handler returns nothing, so this fits only signals that expect no
  // return value.
  g_signal_connect_data(
      instance, signal, G_CALLBACK(+[](gpointer data) { (*static_cast<Stored*>(data))(); }),
      new Stored(std::move(function)), [](gpointer data, GClosure*) { delete static_cast<Stored*>(data); },
      G_CONNECT_SWAPPED);
}

// Lives as long as its GTK window: the constructor attaches the object to the window with a
// deleter, so no other code may delete it. The widget pointers are borrowed from the widget tree,
// and a pointer to a removed row must not be used again.
class Window {
 public:
  explicit Window(GtkApplication* application);
  // Both callbacks receive a raw `this`, so one still waiting would run on a deleted object. Each
  // callback sets its id to 0 when it runs, which keeps a finished source from being removed a
  // second time here.
  ~Window() {
    if (pending_) g_source_remove(pending_);
    if (laterPages_) g_source_remove(laterPages_);
  }
  GtkWindow* window() const { return GTK_WINDOW(window_); }

 private:
  void build();
  void buildLaterPages();
  // Each of these returns a new page and stores the widgets that the refresh functions fill later,
  // so a page's refresh may run only after the page was made.
  GtkWidget* menuPage();
  GtkWidget* applicationsPage();
  GtkWidget* templatesPage();
  GtkWidget* morePage();

  void refresh();
  void refreshSections();
  void refreshTerminal();
  void refreshEditors();
  void refreshTemplates();
  void refreshOmbrix();
  void watch(const fs::path& folder);
  void changed();

  void show(const std::optional<std::string>& message);
  void toast(const std::string& text);
  void chooseFile(const std::string& title, std::function<void(const fs::path&)> chosen);
  void open(const fs::path& path);
  void clear(GtkWidget* group, std::vector<GtkWidget*>& rows);

  Model model_;
  GtkWidget* window_ = nullptr;
  // True while code rather than the user sets widgets. The switch and terminal handlers return at
  // once then, otherwise showing a value would save it again.
  bool updating_ = false;

  GtkWidget* problemGroup_ = nullptr;
  GtkWidget* problemRow_ = nullptr;
  // The pointers go into the static table of sections(), which outlives the window.
  std::vector<std::pair<const Section*, GtkWidget*>> switches_;

  GtkWidget* terminalRow_ = nullptr;
  std::vector<std::string> terminalChoices_;  // the paths behind the rows of the terminal's list
  GtkWidget* editorsGroup_ = nullptr;
  // The rows now in the group, the placeholder for an empty list included, kept so that the next
  // refresh can take them out.
  std::vector<GtkWidget*> editorRows_;

  GtkWidget* templatesGroup_ = nullptr;
  std::vector<GtkWidget*> templateRows_;
  GtkWidget* desktopGroup_ = nullptr;
  GtkWidget* desktopRow_ = nullptr;

  GtkWidget* ombrixRow_ = nullptr;
  GtkWidget* serviceRow_ = nullptr;

  std::vector<GFileMonitor*> monitors_;
  // The id of the timer that will reload, or 0 when none is waiting.
  guint pending_ = 0;
  guint laterPages_ = 0;  // the pages made once the first one is on screen
  // Until this is true, the widget pointers of the later pages may be null.
  bool allPages_ = false;
};

Window::Window(GtkApplication* application) {
  window_ = adw_preferences_window_new();
  gtk_window_set_application(GTK_WINDOW(window_), application);
  gtk_window_set_title(GTK_WINDOW(window_), Tr::tr("Tandrel 设置"));
  gtk_window_set_default_size(GTK_WINDOW(window_), 820, 720);  // wide enough for every page name
  adw_preferences_window_set_search_enabled(ADW_PREFERENCES_WINDOW(window_), FALSE);
  Paths::ensure();
  model_.reload();
  updating_ = true;  // widgets tell of their first values while they are made
  build();
  // Also ends the updating_ state set above; without this call the switches would ignore the user.
  refresh();
  watch(Paths::root());
  watch(Paths::templates());
  // From here the GTK window owns this object. The same key is how asynchronous callbacks, which
  // hold only the window, find their way back to it.
  g_object_set_data_full(G_OBJECT(window_), "tandrel-settings", this,
                         [](gpointer self) { delete static_cast<Window*>(self); });
}

// The first page alone is made before the window shows; the others, with their lists of installed
// applications and templates, once it has drawn its first frame, so that the window opens sooner.
void Window::build() {
  adw_preferences_window_add(ADW_PREFERENCES_WINDOW(window_), ADW_PREFERENCES_PAGE(menuPage()));
  // A tick callback runs before its frame is painted, so it does not build anything itself. It
  // queues an idle source of low priority, which gets its turn after the more urgent drawing.
  gtk_widget_add_tick_callback(window_, [](GtkWidget*, GdkFrameClock*, gpointer data) {
    auto* self = static_cast<Window*>(data);
    // Queues the work only if it is neither waiting nor done, since a second run would add the
    // pages twice.
    if (!self->laterPages_ && !self->allPages_)
      self->laterPages_ = g_idle_add_full(G_PRIORITY_LOW, [](gpointer data) {
        auto* self = static_cast<Window*>(data);
        self->laterPages_ = 0;
        self->buildLaterPages();
        return G_SOURCE_REMOVE;
      }, self, nullptr);
    return G_SOURCE_REMOVE;
  }, this, nullptr);
}

void Window::buildLaterPages() {
  auto* preferences = ADW_PREFERENCES_WINDOW(window_);
  adw_preferences_window_add(preferences, ADW_PREFERENCES_PAGE(applicationsPage()));
  adw_preferences_window_add(preferences, ADW_PREFERENCES_PAGE(templatesPage()));
  adw_preferences_window_add(preferences, ADW_PREFERENCES_PAGE(morePage()));
  // Set after the pages exist and before refresh(), which would otherwise skip their widgets and
  // leave them empty.
  allPages_ = true;
  refresh();
}

GtkWidget* Window::menuPage() {
  GtkWidget* page = adw_preferences_page_new();
  adw_preferences_page_set_title(ADW_PREFERENCES_PAGE(page), Tr::tr("菜单"));
  adw_preferences_page_set_icon_name(ADW_PREFERENCES_PAGE(page), "view-list-symbolic");

  // Made in any case and hidden by refreshSections() while the file reads well, so the warning can
  // come and go without the page being rebuilt.
  problemGroup_ = adw_preferences_group_new();
  adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(problemGroup_), Tr::tr("设置文件有问题"));
  problemRow_ = plainRow("");
  adw_action_row_set_subtitle(ADW_ACTION_ROW(problemRow_), Tr::tr("在修好这个文件或从默认设置开始之前，这里的修改不会保存。"));
  GtkWidget* anew = textButton(Tr::tr("从默认设置开始"));
  gtk_widget_add_css_class(anew, "destructive-action");
  adw_action_row_add_suffix(ADW_ACTION_ROW(problemRow_), anew);
  // On success show() gets nullopt and stays silent, and refresh() hides the group, because the
  // model has read the new file by then.
  onSignal(anew, "clicked", [this] { show(model_.startFromDefaults()); refresh(); });
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(problemGroup_), problemRow_);
  adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(problemGroup_));

  GtkWidget* group = adw_preferences_group_new();
  adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(group), Tr::tr("菜单里的项目"));
  adw_preferences_group_set_description(ADW_PREFERENCES_GROUP(group),
                                        Tr::tr("文件管理器的右键菜单显示打开的项目，改动立即生效。"));
  for (const Section& section : sections()) {
    GtkWidget* row = plainRow(Tr::tr(section.title), Tr::tr(section.description));
    GtkWidget* toggle = gtk_switch_new();
    gtk_widget_set_valign(toggle, GTK_ALIGN_CENTER);
    label(toggle, Tr::tr(section.title));
    adw_action_row_add_suffix(ADW_ACTION_ROW(row), toggle);
    // A click anywhere on the row now works the switch.
    adw_action_row_set_activatable_widget(ADW_ACTION_ROW(row), toggle);
    // Capturing `section` by reference holds because it refers to an element of the static table,
    // not to a copy made for the loop.
    onSignal(toggle, "notify::active", [this, &section, toggle] {
      if (updating_) return;
      show(model_.setSection(section, gtk_switch_get_active(GTK_SWITCH(toggle))));
      // The model has read the file again even if saving failed, so this puts the switch back to
      // the value that is really stored.
      refresh();
    });
    switches_.emplace_back(&section, toggle);
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), row);
  }
  adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(group));
  return page;
}

// The terminal row and the editor group are left empty here and are filled by refreshTerminal()
// and refreshEditors(), which run again after each change.
GtkWidget* Window::applicationsPage() {
  GtkWidget* page = adw_preferences_page_new();
  adw_preferences_page_set_title(ADW_PREFERENCES_PAGE(page), Tr::tr("应用程序"));
  adw_preferences_page_set_icon_name(ADW_PREFERENCES_PAGE(page), "utilities-terminal-symbolic");

  GtkWidget* terminal = adw_preferences_group_new();
  adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(terminal), Tr::tr("终端"));
  adw_preferences_group_set_description(ADW_PREFERENCES_GROUP(terminal), Tr::tr("“在这里打开终端”打开的终端。"));
  terminalRow_ = adw_combo_row_new();
  adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(terminalRow_), FALSE);
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(terminalRow_), Tr::tr("终端"));
  onSignal(terminalRow_, "notify::selected", [this] {
    if (updating_) return;
    const guint chosen = adw_combo_row_get_selected(ADW_COMBO_ROW(terminalRow_));
    // Nothing is selected, as when no terminal is configured.
    if (chosen == GTK_INVALID_LIST_POSITION) return;
    // The row is set again after the choice, outside this notification: set inside it, GLib
    // would run this handler once more (notify does not recurse, it restarts), and the row's
    // list would be replaced while the list is still telling of the choice.
    if (chosen < terminalChoices_.size() && terminalChoices_[chosen] == model_.config().terminal) return;
    // The last row, for choosing a file, has no path behind it. With two terminals listed,
    // terminalChoices_ has size 2, so choosing row 2 falls through to the file chooser.
    if (chosen < terminalChoices_.size()) {
      show(model_.setTerminal(terminalChoices_[chosen]));
      changed();
      return;
    }
    // chooseFile() returns at once, so the row is reset while the dialog is still open. The
    // callback does not refresh: the newly written settings file is noticed by the watch on the
    // storage folder.
    chooseFile(Tr::tr("选择终端的桌面文件或程序"), [this](const fs::path& file) {
      show(model_.setTerminal(file.string()));
    });
    changed();  // back to the terminal in use until one is chosen
  });
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(terminal), terminalRow_);
  adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(terminal));

  editorsGroup_ = adw_preferences_group_new();
  adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(editorsGroup_), Tr::tr("编辑器"));
  adw_preferences_group_set_description(ADW_PREFERENCES_GROUP(editorsGroup_),
                                        Tr::tr("“用…打开”按这个顺序列出它们。"));
  adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(editorsGroup_));

  GtkWidget* adding = adw_preferences_group_new();
  adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(adding), Tr::tr("添加编辑器"));
  adw_preferences_group_set_description(ADW_PREFERENCES_GROUP(adding), Tr::tr("已安装的、能打开文本的应用程序。"));
  // Read once, when the page is made. An editor installed later is missing here until a new window
  // is opened, whereas the terminals are read at each refresh.
  for (const Application& application : textEditors()) {
    GtkWidget* row = plainRow(application.name);
    adw_action_row_add_prefix(ADW_ACTION_ROW(row), applicationIcon(application.icon));
    GtkWidget* add = iconButton("list-add-symbolic", Tr::format(Tr::tr("添加“%s”"), {application.name}));
    adw_action_row_add_suffix(ADW_ACTION_ROW(row), add);
    adw_action_row_set_activatable_widget(ADW_ACTION_ROW(row), add);
    // Copied for the handler, because `application` belongs to a list that is gone when the loop
    // ends.
    const std::string path = application.path;
    onSignal(add, "clicked", [this, path] { show(model_.addEditor(path)); refresh(); });
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(adding), row);
  }
  GtkWidget* other = plainRow(Tr::tr("其他…"), Tr::tr("一个桌面文件或程序"));
  GtkWidget* browse = iconButton("document-open-symbolic", Tr::tr("选择编辑器的桌面文件或程序"));
  adw_action_row_add_suffix(ADW_ACTION_ROW(other), browse);
  adw_action_row_set_activatable_widget(ADW_ACTION_ROW(other), browse);
  onSignal(browse, "clicked", [this] {
    // As with the terminal, the editor list follows through the folder watch rather than by a
    // refresh here.
    chooseFile(Tr::tr("选择编辑器的桌面文件或程序"), [this](const fs::path& file) {
      show(model_.addEditor(file.string()));
    });
  });
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(adding), other);
  adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(adding));
  return page;
}

GtkWidget* Window::templatesPage() {
  GtkWidget* page = adw_preferences_page_new();
  adw_preferences_page_set_title(ADW_PREFERENCES_PAGE(page), Tr::tr("模板"));
  adw_preferences_page_set_icon_name(ADW_PREFERENCES_PAGE(page), "document-new-symbolic");

  templatesGroup_ = adw_preferences_group_new();
  adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(templatesGroup_), Tr::tr("模板"));
  adw_preferences_group_set_description(
      ADW_PREFERENCES_GROUP(templatesGroup_),
      Tr::tr("“新建文件”按这个顺序列出模板文件夹里的文件和文件夹。改名字后按回车。"));
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget* add = textButton(Tr::tr("添加模板…"));
  onSignal(add, "clicked", [this] {
    chooseFile(Tr::tr("选择要做成模板的文件"), [this](const fs::path& file) {
      // TemplateFolder reports failures by throwing. They are caught inside the handler because it
      // is called from GLib's C code, through which an exception must not pass.
      try {
        TemplateFolder::add(file);
      } catch (const Actions::Failure& failure) {
        toast(failure.description);
      }
      refresh();
    });
  });
  GtkWidget* openFolder = textButton(Tr::tr("打开文件夹"));
  onSignal(openFolder, "clicked", [this] { open(Paths::templates()); });
  gtk_box_append(GTK_BOX(buttons), add);
  gtk_box_append(GTK_BOX(buttons), openFolder);
  adw_preferences_group_set_header_suffix(ADW_PREFERENCES_GROUP(templatesGroup_), buttons);
  adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(templatesGroup_));

  // refreshTemplates() sets the row's title and hides the whole group when there is no desktop
  // template folder.
  desktopGroup_ = adw_preferences_group_new();
  adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(desktopGroup_), Tr::tr("桌面的模板"));
  desktopRow_ = plainRow("", Tr::tr("其他文件管理器的“新建文档”用这个文件夹里的模板。同名的模板不会被替换。"));
  GtkWidget* copy = textButton(Tr::tr("拷贝过来"));
  onSignal(copy, "clicked", [this] {
    try {
      const auto copied = TemplateFolder::copyFromDesktop();
      // The count is used twice: as a number it picks the plural form, as text it fills the
      // placeholder. The two source forms are equal because Chinese has one form; a translation
      // may still tell 1 from 3.
      toast(Tr::format(Tr::trn("拷贝了 %zu 个模板。", "拷贝了 %zu 个模板。", copied.size()), {std::to_string(copied.size())}));
    } catch (const Actions::Failure& failure) {
      toast(failure.description);
    }
    refresh();
  });
  adw_action_row_add_suffix(ADW_ACTION_ROW(desktopRow_), copy);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(desktopGroup_), desktopRow_);
  adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(desktopGroup_));
  return page;
}

GtkWidget* Window::morePage() {
  GtkWidget* page = adw_preferences_page_new();
  adw_preferences_page_set_title(ADW_PREFERENCES_PAGE(page), Tr::tr("Ombrix 和日志"));
  adw_preferences_page_set_icon_name(ADW_PREFERENCES_PAGE(page), "dialog-information-symbolic");

  GtkWidget* ombrix = adw_preferences_group_new();
  adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(ombrix), "Ombrix");
  ombrixRow_ = plainRow("Ombrix");
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(ombrix), ombrixRow_);
  // refresh() leaves this row alone, so the last answer stays until the next check.
  serviceRow_ = plainRow(Tr::tr("导入服务"), Tr::tr("还没有检查。"));
  GtkWidget* check = textButton(Tr::tr("检查"));
  onSignal(check, "clicked", [this, check] {
    adw_action_row_set_subtitle(ADW_ACTION_ROW(serviceRow_), Tr::tr("正在检查…"));
    // Off until the answer is in, so that checks started from this button do not overlap.
    gtk_widget_set_sensitive(check, FALSE);
    // The check may wait a second for an answer: off the window's thread. The window holds
    // itself until the answer comes.
    GTask* task = g_task_new(window_, nullptr, [](GObject* source, GAsyncResult* result, gpointer button) {
      auto* self = static_cast<Window*>(g_object_get_data(source, "tandrel-settings"));
      // This callback runs on the main thread again, the one place where widgets may be touched;
      // the worker hands over nothing but a boolean.
      const bool answers = g_task_propagate_boolean(G_TASK(result), nullptr);
      adw_action_row_set_subtitle(ADW_ACTION_ROW(self->serviceRow_),
                                  answers              ? Tr::tr("正在响应：可以发送文件。")
                                  : Ombrix::installed() ? Tr::tr("没有响应：Ombrix 可能没有在运行。发送时会先打开它。")
                                                        : Tr::tr("没有响应：Ombrix 没有安装。"));
      gtk_widget_set_sensitive(GTK_WIDGET(button), TRUE);
      // Gives back the reference to the button that was taken when the task was created.
      g_object_unref(button);
    }, g_object_ref(check));
    g_task_run_in_thread(task, [](GTask* running, gpointer, gpointer, GCancellable*) {
      g_task_return_boolean(running, ombrixAnswers());
    });
    // The running task holds a reference of its own, so ours can go now.
    g_object_unref(task);
  });
  adw_action_row_add_suffix(ADW_ACTION_ROW(serviceRow_), check);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(ombrix), serviceRow_);
  adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(ombrix));

  GtkWidget* storage = adw_preferences_group_new();
  adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(storage), Tr::tr("存储文件夹和日志"));
  GtkWidget* folder = plainRow(Tr::tr("存储文件夹"), Paths::root().string());
  GtkWidget* openFolder = textButton(Tr::tr("打开"));
  onSignal(openFolder, "clicked", [this] { open(Paths::root()); });
  adw_action_row_add_suffix(ADW_ACTION_ROW(folder), openFolder);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(storage), folder);
  GtkWidget* log = plainRow(Tr::tr("日志"), Paths::log().string());
  GtkWidget* openLog = textButton(Tr::tr("打开"));
  // Two buttons on this page carry the same word, so this one gets a fuller name for the tooltip
  // and for screen readers.
  label(openLog, Tr::tr("打开日志"));
  onSignal(openLog, "clicked", [this] {
    std::error_code error;
    // With the error code a failed check does not throw and counts as no log.
    if (!fs::exists(Paths::log(), error)) return toast(Tr::tr("还没有日志。"));
    open(Paths::log());
  });
  adw_action_row_add_suffix(ADW_ACTION_ROW(log), openLog);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(storage), log);
  adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(storage));
  return page;
}

// Shows what model_ holds without reading the settings file, so a change made outside needs
// model_.reload() first. It always leaves updating_ false, so it must not be called from code that
// still relies on the flag being true.
void Window::refresh() {
  updating_ = true;
  refreshSections();
  if (allPages_) {
    refreshTerminal();
    refreshEditors();
    refreshTemplates();
    refreshOmbrix();
  }
  updating_ = false;
}

void Window::refreshSections() {
  gtk_widget_set_visible(problemGroup_, model_.problem().has_value());
  if (model_.problem()) adw_preferences_row_set_title(ADW_PREFERENCES_ROW(problemRow_), model_.problem()->c_str());
  for (const auto& [section, toggle] : switches_)
    gtk_switch_set_active(GTK_SWITCH(toggle), model_.config().*(section->field));
}

// Rebuilds the shown names and terminalChoices_ together, index for index, since the selection
// handler turns a row number back into a path.
void Window::refreshTerminal() {
  terminalChoices_.clear();
  GtkStringList* names = gtk_string_list_new(nullptr);
  guint selected = GTK_INVALID_LIST_POSITION;
  const std::string& current = model_.config().terminal;
  for (const Application& terminal : installedTerminals()) {
    if (terminal.path == current) selected = static_cast<guint>(terminalChoices_.size());
    terminalChoices_.push_back(terminal.path);
    gtk_string_list_append(names, terminal.name.c_str());
  }
  // The configured terminal is not among those found: it was removed, or it is a program picked by
  // file. It gets a row of its own so that the setting stays visible. With three terminals found
  // it becomes row 3, and the row for choosing a file becomes row 4.
  if (selected == GTK_INVALID_LIST_POSITION && !current.empty()) {
    const Application shown = describe(current);
    selected = static_cast<guint>(terminalChoices_.size());
    terminalChoices_.push_back(current);
    gtk_string_list_append(names, shown.installed ? shown.name.c_str()
                                                  : Tr::format(Tr::tr("%s（未安装）"), {shown.name}).c_str());
  }
  gtk_string_list_append(names, Tr::tr("其他…"));
  adw_combo_row_set_model(ADW_COMBO_ROW(terminalRow_), G_LIST_MODEL(names));
  g_object_unref(names);
  // After the new list is in place, because replacing the list resets the selection. With no
  // terminal configured this is the invalid position, and nothing is selected.
  adw_combo_row_set_selected(ADW_COMBO_ROW(terminalRow_), selected);
  adw_action_row_set_subtitle(ADW_ACTION_ROW(terminalRow_), current.c_str());
}

// Takes out only the rows given, so the group's title and header buttons stay. Removal normally
// frees a row together with its handlers, which is why the pointers are forgotten right after.
void Window::clear(GtkWidget* group, std::vector<GtkWidget*>& rows) {
  for (GtkWidget* row : rows) adw_preferences_group_remove(ADW_PREFERENCES_GROUP(group), row);
  rows.clear();
}

void Window::refreshEditors() {
  clear(editorsGroup_, editorRows_);
  const std::vector<Application> editors = model_.editors();
  // The placeholder goes into editorRows_ like a real row, so the next refresh removes it in the
  // same way.
  if (editors.empty()) editorRows_.push_back(plainRow(Tr::tr("没有编辑器：“用…打开”不会出现。")));
  for (std::size_t index = 0; index < editors.size(); ++index) {
    const Application& editor = editors[index];
    GtkWidget* row = plainRow(editor.installed ? editor.name : Tr::format(Tr::tr("%s（未安装）"), {editor.name}),
                              editor.path);
    adw_action_row_add_prefix(ADW_ACTION_ROW(row), applicationIcon(editor.installed ? editor.icon : "dialog-warning"));
    const std::string path = editor.path;
    const struct { const char* icon; std::string text; int by; } moves[] = {
        {"go-up-symbolic", Tr::format(Tr::tr("上移“%s”"), {editor.name}), -1},
        {"go-down-symbolic", Tr::format(Tr::tr("下移“%s”"), {editor.name}), +1}};
    for (const auto& move : moves) {
      GtkWidget* button = iconButton(move.icon, move.text);
      const int by = move.by;
      // The first entry cannot go up nor the last one down. With three editors, index 2 gives 3 <
      // 3, so its down button is off.
      gtk_widget_set_sensitive(button, by < 0 ? index > 0 : index + 1 < editors.size());
      // refresh() removes the very row whose button was clicked; GLib keeps the button and this
      // closure until the signal has been delivered. Index and path are captured by value and
      // passed together, so that the model can find the entry even if the list has changed since
      // this row was made.
      onSignal(button, "clicked", [this, index, path, by] { show(model_.moveEditor(index, path, by)); refresh(); });
      adw_action_row_add_suffix(ADW_ACTION_ROW(row), button);
    }
    GtkWidget* remove = iconButton("list-remove-symbolic", Tr::format(Tr::tr("移除“%s”"), {editor.name}));
    onSignal(remove, "clicked", [this, index, path] { show(model_.removeEditor(index, path)); refresh(); });
    adw_action_row_add_suffix(ADW_ACTION_ROW(row), remove);
    editorRows_.push_back(row);
  }
  for (GtkWidget* row : editorRows_) adw_preferences_group_add(ADW_PREFERENCES_GROUP(editorsGroup_), row);
}

// Lists the template folder anew each time, so files added or renamed by other programs appear as
// soon as the folder watch leads here.
void Window::refreshTemplates() {
  clear(templatesGroup_, templateRows_);
  for (const fs::path& entry : TemplateFolder::list()) {
    // The name is edited in place; Enter (or the tick) renames.
    GtkWidget* row = adw_entry_row_new();
    // Takes the error instead of an exception; an entry that cannot be examined is labelled as a
    // file.
    std::error_code error;
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row),
                                  fs::is_directory(entry, error) ? Tr::tr("文件夹") : Tr::tr("文件"));
    gtk_editable_set_text(GTK_EDITABLE(row), entry.filename().c_str());
    adw_entry_row_set_show_apply_button(ADW_ENTRY_ROW(row), TRUE);
    onSignal(row, "apply", [this, row, entry] {
      try {
        TemplateFolder::rename(entry, gtk_editable_get_text(GTK_EDITABLE(row)));
      } catch (const Actions::Failure& failure) {
        toast(failure.description);
      }
      // Needed after a failure too: it rebuilds the row with the name the file really has, in
      // place of the refused one.
      refresh();
    });
    GtkWidget* trash = iconButton("user-trash-symbolic",
                                  Tr::format(Tr::tr("把“%s”移到回收站"), {entry.filename().string()}));
    onSignal(trash, "clicked", [this, entry] {
      try {
        TemplateFolder::remove(entry);
      } catch (const Actions::Failure& failure) {
        toast(failure.description);
      }
      refresh();
    });
    adw_entry_row_add_suffix(ADW_ENTRY_ROW(row), trash);
    templateRows_.push_back(row);
  }
  if (templateRows_.empty()) templateRows_.push_back(plainRow(Tr::tr("没有模板：“新建文件”不会出现。")));
  for (GtkWidget* row : templateRows_) adw_preferences_group_add(ADW_PREFERENCES_GROUP(templatesGroup_), row);

  const auto desktop = TemplateFolder::desktopFolder();
  // The desktop's folder is looked up at every refresh, so the group appears or goes with it.
  gtk_widget_set_visible(desktopGroup_, desktop.has_value());
  if (desktop)
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(desktopRow_),
                                  Tr::format(Tr::tr("拷贝“%s”里的模板"), {desktop->string()}).c_str());
}

// Tells only whether Ombrix is installed; whether it answers is left to the check button, since
// asking may block.
void Window::refreshOmbrix() {
  adw_action_row_set_subtitle(ADW_ACTION_ROW(ombrixRow_),
                              Ombrix::installed() ? Tr::tr("已安装：菜单里有“发送到 Ombrix”。")
                                                  : Tr::tr("未安装：装好 Ombrix 后菜单里才会有“发送到 Ombrix”。"));
}

// The settings file is replaced by a rename into the storage folder, and templates come and go
// in theirs: both folders are watched, and a burst of events reads everything once.
void Window::watch(const fs::path& folder) {
  GFile* file = g_file_new_for_path(folder.c_str());
  // With this flag a rename is reported as a move or rename event rather than as a deletion and a
  // creation. The handler treats all kinds of event alike.
  GFileMonitor* monitor = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  g_object_unref(file);
  // Without a monitor the window still works, but changes made elsewhere in this folder no longer
  // show by themselves.
  if (!monitor) return;
  onSignal(monitor, "changed", [this] { changed(); });
  monitors_.push_back(monitor);
  g_signal_connect_swapped(window_, "destroy", G_CALLBACK(+[](GFileMonitor* watching) {
                             g_signal_handlers_disconnect_matched(watching, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, nullptr);
                             g_file_monitor_cancel(watching);
                             g_object_unref(watching);
                           }),
                           monitor);
}

// The first call starts a timer, and further calls are dropped until it fires; they do not extend
// it. Events at 0, 40 and 90 ms cause one reload at about 100 ms, and one at 130 ms starts the
// next timer. The terminal row uses the same delay to be set again outside its own notification.
void Window::changed() {
  if (pending_) return;
  pending_ = g_timeout_add(100, [](gpointer data) {
    auto* self = static_cast<Window*>(data);
    self->pending_ = 0;
    self->model_.reload();
    self->refresh();
    return G_SOURCE_REMOVE;
  }, this);
}

// Takes the result of a Model change as it is: nullopt means saved and shows nothing.
void Window::show(const std::optional<std::string>& message) {
  if (message) toast(*message);
}

void Window::toast(const std::string& text) {
  // A label of our own: the toast's title reads its text as markup, which a file name may break,
  // and cuts it to one line, which would hide what failed.
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  AdwToast* toast = adw_toast_new("");
  // Replaces the empty title given above.
  adw_toast_set_custom_title(toast, label);
  adw_toast_set_timeout(toast, 8);
  // The window takes over the toast, so it is not released here.
  adw_preferences_window_add_toast(ADW_PREFERENCES_WINDOW(window_), toast);
}

// Shows the dialog and returns at once. `chosen` runs later on the main thread, and only if the
// user accepts a file that has a local path; cancelling calls nothing.
void Window::chooseFile(const std::string& title, std::function<void(const fs::path&)> chosen) {
  // A native chooser is not part of the widget tree, so the reference returned here is what keeps
  // it alive until the response handler drops it.
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      title.c_str(), GTK_WINDOW(window_), GTK_FILE_CHOOSER_ACTION_OPEN,
      Tr::tr("选择"), Tr::tr("取消"));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  GFile* home = g_file_new_for_path(g_get_home_dir());
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), home, nullptr);
  g_object_unref(home);
  using Chosen = std::function<void(const fs::path&)>;
  g_signal_connect_data(
      chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
        if (response == GTK_RESPONSE_ACCEPT) {
          GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
          // A file on a remote location may have no local path; the result is then null and the
          // choice is ignored.
          if (char* path = file ? g_file_get_path(file) : nullptr) {
            (*static_cast<Chosen*>(data))(path);
            g_free(path);
          }
          if (file) g_object_unref(file);
        }
        // Ends the dialog after any response. The stored callback is deleted with the closure, not
        // by hand.
        g_object_unref(dialog);
      }),
      new Chosen(std::move(chosen)), [](gpointer data, GClosure*) { delete static_cast<Chosen*>(data); },
      GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// Opens the path with the desktop's default application for it, without waiting for that
// application to start.
void Window::open(const fs::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  gchar* uri = g_file_get_uri(file);
  g_object_unref(file);
  // The context comes from the window's display, so that the started application can be given the
  // focus. It is a new reference, released below.
  GAppLaunchContext* context = G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(gtk_widget_get_display(window_)));
  g_app_info_launch_default_for_uri_async(uri, context, nullptr, [](GObject*, GAsyncResult* result, gpointer window) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
      // The extra reference taken for this call keeps the window object, and with it the data
      // attached to it, until the result has arrived.
      auto* self = static_cast<Window*>(g_object_get_data(G_OBJECT(window), "tandrel-settings"));
      if (self) self->toast(Tr::format(Tr::tr("打不开：%s"), {error ? error->message : ""}));
      g_clear_error(&error);
    }
    g_object_unref(window);
  }, g_object_ref(window_));
  g_object_unref(context);
  g_free(uri);
}

}  // namespace

// The Window object is not lost here: its constructor has tied it to the GTK window, which deletes
// it at its own end.
GtkWindow* newSettingsWindow(GtkApplication* application) { return (new Window(application))->window(); }

}  // namespace Settings
