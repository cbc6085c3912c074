#pragma once

class QAbstractScrollArea;
class QScrollArea;

// A scroll area that never moves its content sideways: its vertical bar floats over the right
// edge of the view (the pages keep at least that much margin) instead of taking its width from
// the view when it comes, and there is never a horizontal bar. The bar shows only while the
// content is taller than the view. Wheel, keys and the bar itself scroll as before.
void barreFlottante(QAbstractScrollArea *zone);

// The same for a page of widgets, which also scrolls the control that takes the focus into view,
// however the focus came (Tab, a click, the program placing it on arrival).
void defilementStable(QScrollArea *zone);
