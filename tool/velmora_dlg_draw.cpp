// The draw callback and the table of the OpenGL context last seen in each view.
#include <cstdio>

#include "containers/list.h"
#include "net/coedge.h"
#include "nurbs/geometry_dumps.h"
#include "tool/velmora_dlg.h"

// Brings the table in line with the active document's view list: entries whose view is still
// listed stay, new views join with a null context, and entries for views no longer listed are
// dropped. With no active document, the table is left as it is.
void CVelmoraDlg::updateViewContexts()
{
    Host::CDocument *doc = host.ActiveDoc();
    if (doc == nullptr)
        return;
    // Marks which existing entries still match a view. Appended entries are marked true so the
    // removal pass keeps them.
    std::vector<bool> seen(viewContexts.size(), false);
    for (Host::CView *view : doc->GetViewList()) {
        bool found = false;
        for (std::size_t i = 0; i < viewContexts.size(); ++i)
            if (viewContexts[i].first == view) {
                seen[i] = true;
                found = true;
            }
        if (!found) {
            viewContexts.emplace_back(view, nullptr);
            seen.push_back(true);
        }
    }
    // Erasing from the back keeps the indices of the entries not yet checked valid.
    for (std::size_t i = viewContexts.size(); i-- > 0;)
        if (!seen[i])
            viewContexts.erase(viewContexts.begin() + long(i));
}

std::pair<Host::CView *, void *> *CVelmoraDlg::findViewContext(Host::CView *view)
{
    for (auto &entry : viewContexts)
        if (entry.first == view)
            return &entry;
    return nullptr;
}

// The first non-null context in table order. It serves as the source of shared display lists for a
// view seen for the first time.
void *CVelmoraDlg::firstViewContext() const
{
    for (const auto &entry : viewContexts)
        if (entry.second)
            return entry.second;
    return nullptr;
}

void CVEDrawCallBack::MiddlePass(Host::CViewport &viewport)
{
    CVelmoraDlg &w = *window;
    w.updateViewContexts();
    auto *entry = w.findViewContext(viewport.ParentView());
    // A view outside the active document is not drawn.
    if (entry == nullptr)
        return;
    // Clearing the context makes a later return to OpenGL count as a first sight of the view.
    if (viewport.DisplayEngine() != Host::openGLEngine) {
        entry->second = nullptr;
        return;
    }
    void *current = w.host.CurrentGLContext();
    bool rebuild = false;
    // On first sight, the view shares display lists with another view's context so existing list
    // ids stay usable. With no other context, or when the view's context changed, the lists are
    // rebuilt instead.
    if (entry->second == nullptr) {
        void *other = w.firstViewContext();
        if (other) {
            if (!w.host.ShareLists(other, current)) {
                const std::unique_ptr<char[]> error = lastErrorText();
                w.host.Print(std::string("failed to share lists expect display problems\n") + (error ? error.get() : "") +
                             "\n");
            }
        } else {
            rebuild = true;
        }
    } else if (entry->second != current) {
        rebuild = true;
    }
    entry->second = current;
    COpenGLContainer &container = w.net.container;
    // A zero listId plus invalidate makes each entity compile its lists again in the current
    // context.
    if (rebuild)
        for (int i = 0; i < container.getCount(); ++i) {
            COpenGLEntity *e = container.getAt(i);
            e->listId = 0;
            e->invalidate();
        }
    w.net.setDrawFactor(1.0);
    // A hidden host object is reported once per hide, on the standard output.
    const bool hidden = w.meshObject && !w.meshObject->IsVisible();
    if (hidden && !hiddenReported)
        std::printf("noVisible object.\n");
    hiddenReported = hidden;
    // Held during drawing because the seam matcher shares this lock.
    Platform::CSectionGuard guard(&w.lock);
    container.drawAll();
}

void CVEDrawCallBack::AfterForegroundPass(Host::CViewport &viewport)
{
    CVelmoraDlg &w = *window;
    if (viewport.DisplayEngine() != Host::openGLEngine || w.workerRunning())
        return;
    // The list is owned here; a null list draws nothing.
    std::unique_ptr<ZQ::List<CCoEdge *>> coEdges(w.net.getParquetteCoEdges());
    for (int c = 0; coEdges && c < coEdges->size(); ++c) {
        CCoEdge *coEdge = (*coEdges)[c];
        coEdge->computeSamples();
        for (int j = 0; j < coEdge->samples.size(); ++j) {
            Vector left, right;
            // Only the left sample point is drawn, and only when getSamplePoints succeeds.
            if (coEdge->getSamplePoints(j, left, right, 0))
                viewport.DrawPoint(ON_3dPoint(left[0], left[1], left[2]));
        }
    }
}
