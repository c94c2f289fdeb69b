// The document side of the program's editing engine. It runs in the program's own script world of the
// page, which the page's scripts cannot see, and is called as __kshopBridge.call(document, operation,
// arguments). The answer is {doc: id, ok: value}, {dead: true} when the call names another document, or
// {doc: id, error: text}. Elements travel as numbers that are good for this document only.
(function () {
    'use strict';
    if (window.__kshopBridge)
        return;

    var documentId = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);
    var MARK = 'data-kshop-editor';
    var TEMPORARY_ID = 'tmp_korvan_select';
    // Objects selected as a whole rather than as text.
    var CONTROLS = {IMG: 1, TABLE: 1, HR: 1, INPUT: 1, TEXTAREA: 1, SELECT: 1, BUTTON: 1, IFRAME: 1,
                    OBJECT: 1, EMBED: 1, VIDEO: 1, AUDIO: 1};
    var nodes = [null];
    var numbers = new WeakMap();
    var pendingSheets = 0;

    function handle(node) {
        if (!node || node.nodeType !== 1)
            return 0;
        var n = numbers.get(node);
        if (!n) {
            n = nodes.length;
            nodes.push(node);
            numbers.set(node, n);
        }
        return n;
    }
    function handles(list) {
        return Array.prototype.map.call(list, handle);
    }
    function element(n) {
        var node = n > 0 && n < nodes.length ? nodes[n] : null;
        if (!node)
            throw new Error('no element ' + n);
        return node;
    }
    function scope(n) {
        return n ? element(n) : document;
    }
    // What a property read hands back: numbers, flags and texts as they are, objects as their text.
    function plain(value) {
        if (value === null || value === undefined)
            return null;
        var kind = typeof value;
        return kind === 'number' || kind === 'boolean' || kind === 'string' ? value : String(value);
    }

    function currentRange() {
        var s = window.getSelection();
        return s && s.rangeCount ? s.getRangeAt(0) : null;
    }
    function selectedControl() {
        var r = currentRange();
        if (!r || r.startContainer !== r.endContainer || r.endOffset !== r.startOffset + 1)
            return null;
        var node = r.startContainer.childNodes[r.startOffset];
        return node && node.nodeType === 1 && CONTROLS[node.tagName] ? node : null;
    }
    function rangeParent(r) {
        var node = r.commonAncestorContainer;
        return node.nodeType === 1 ? node : node.parentElement;
    }
    function selectRange(r) {
        var s = window.getSelection();
        s.removeAllRanges();
        s.addRange(r);
    }
    // The selection's range when it lies in the body; otherwise a caret at the body's end takes its place.
    function rangeInBody() {
        var r = currentRange();
        if (r && document.body && document.body.contains(r.commonAncestorContainer))
            return r;
        if (!document.body)
            return null;
        r = document.createRange();
        r.selectNodeContents(document.body);
        r.collapse(false);
        selectRange(r);
        return r;
    }
    // The temporary id marks one element only: the one just made.
    function clearTemporaryId() {
        Array.prototype.forEach.call(document.querySelectorAll('[id="' + TEMPORARY_ID + '"]'),
                                     function (n) { n.removeAttribute('id'); });
    }
    function words(text) {
        return text.replace(/\s+/g, ' ').trim();
    }
    // Elements whose tag a block format never takes: the frame of tables and lists.
    var STRUCTURE = {TD: 1, TH: 1, TR: 1, TBODY: 1, THEAD: 1, TFOOT: 1, TABLE: 1, CAPTION: 1, LI: 1, UL: 1,
                     OL: 1, DL: 1, DT: 1, DD: 1, FORM: 1, BODY: 1, HTML: 1};
    // The outermost element around the start of the range whose whole text is the selected text.
    function wholeSelectedElement(r) {
        var want = words(r.toString());
        if (!want)
            return null;
        var node = r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentElement;
        var found = null;
        while (node && !STRUCTURE[node.tagName] && document.body.contains(node)) {
            var text = words(node.textContent);
            if (text === want)
                found = node;
            else if (text.length > want.length)
                break;
            node = node.parentElement;
        }
        return found;
    }
    function tableRow(table, index) {
        var row = element(table).rows[index];
        if (!row)
            throw new Error('no row ' + index);
        return row;
    }
    function unwrap(node) {
        var parent = node.parentNode;
        while (node.firstChild)
            parent.insertBefore(node.firstChild, node);
        parent.removeChild(node);
    }
    function watchSheet(node) {
        pendingSheets++;
        var done = function () {
            node.removeEventListener('load', done);
            node.removeEventListener('error', done);
            pendingSheets--;
        };
        node.addEventListener('load', done);
        node.addEventListener('error', done);
    }

    var operations = {
        designMode: function () { return document.designMode === 'on'; },
        setDesignMode: function (on) { document.designMode = on ? 'on' : 'off'; return true; },
        body: function () { return handle(document.body); },
        documentElement: function () { return handle(document.documentElement); },
        elementById: function (id) { return handle(document.getElementById(id)); },
        elementFromPoint: function (x, y) { return handle(document.elementFromPoint(x, y)); },
        elementsByTag: function (tag, root) { return handles(scope(root).getElementsByTagName(tag)); },
        images: function (root) { return handles(root ? element(root).querySelectorAll('img') : document.images); },
        links: function (root) {
            return handles(root ? element(root).querySelectorAll('a[href], area[href]') : document.links);
        },
        children: function (n) { return handles(element(n).children); },

        // A style sheet of the editor's own: an empty address makes an inline sheet. The index counts the
        // document's style sheets, the page's and the editor's, in their order.
        createStyleSheet: function (url, index) {
            var node;
            if (url) {
                node = document.createElement('link');
                node.rel = 'stylesheet';
                node.type = 'text/css';
                watchSheet(node);
                node.href = url;
            } else {
                node = document.createElement('style');
                node.type = 'text/css';
            }
            node.setAttribute(MARK, '');
            // Sheets still loading are not in document.styleSheets yet; their elements are in the document.
            var owners = document.querySelectorAll('style, link[rel~="stylesheet" i]');
            var before = index >= 0 && index < owners.length ? owners[index] : null;
            var head = document.head || document.documentElement;
            if (before && before.parentNode)
                before.parentNode.insertBefore(node, before);
            else
                head.appendChild(node);
            return handle(node);
        },
        pendingStyleSheets: function () { return pendingSheets; },
        // A copy of the whole document, outside it, for serialising without touching what the user sees.
        cloneDocument: function () { return handle(document.documentElement.cloneNode(true)); },
        removeEditorMarks: function (root) {
            var top = element(root);
            Array.prototype.forEach.call(top.querySelectorAll('[' + MARK + ']'), function (n) { n.remove(); });
            Array.prototype.forEach.call(top.querySelectorAll('[id="' + TEMPORARY_ID + '"]'),
                                         function (n) { n.removeAttribute('id'); });
            return true;
        },

        tagName: function (n) { return element(n).tagName; },
        parentElement: function (n) { return handle(element(n).parentElement); },
        innerHtml: function (n) { return element(n).innerHTML; },
        setInnerHtml: function (n, html) { element(n).innerHTML = html; return true; },
        outerHtml: function (n) { return element(n).outerHTML; },
        setOuterHtml: function (n, html) { element(n).outerHTML = html; return true; },
        removeNode: function (n, withContent) {
            var node = element(n);
            if (withContent)
                node.remove();
            else
                unwrap(node);
            return true;
        },
        attribute: function (n, name) { return element(n).getAttribute(name); },
        setAttribute: function (n, name, value) { element(n).setAttribute(name, String(value)); return true; },
        removeAttribute: function (n, name) { element(n).removeAttribute(name); return true; },
        property: function (n, name) { return plain(element(n)[name]); },
        setProperty: function (n, name, value) { element(n)[name] = value; return true; },
        attributes: function (list, name) {
            return list.map(function (n) { return element(n).getAttribute(name); });
        },
        setAttributes: function (list, name, values) {
            list.forEach(function (n, i) {
                var v = values[i];
                if (v === null || v === undefined)
                    element(n).removeAttribute(name);
                else
                    element(n).setAttribute(name, String(v));
            });
            return true;
        },
        properties: function (list, name) {
            return list.map(function (n) { return plain(element(n)[name]); });
        },
        setProperties: function (list, name, values) {
            list.forEach(function (n, i) { element(n)[name] = values[i]; });
            return true;
        },
        styleText: function (n) { return element(n).style.cssText; },
        setStyleText: function (n, value) { element(n).style.cssText = value; return true; },
        styleProperty: function (n, name) { return element(n).style.getPropertyValue(name); },
        computedStyle: function (n, name) { return window.getComputedStyle(element(n)).getPropertyValue(name); },
        setStyleProperty: function (n, name, value) {
            if (value)
                element(n).style.setProperty(name, value);
            else
                element(n).style.removeProperty(name);
            return true;
        },

        selectionType: function () {
            if (selectedControl())
                return 'Control';
            var r = currentRange();
            return !r || r.collapsed ? 'None' : 'Text';
        },
        selectionParentElement: function () {
            var r = currentRange();
            return r ? handle(rangeParent(r)) : 0;
        },
        controlElement: function () { return handle(selectedControl()); },
        selectionHtml: function () {
            var r = currentRange();
            if (!r)
                return '';
            var box = document.createElement('div');
            box.appendChild(r.cloneContents());
            return box.innerHTML;
        },
        selectElementText: function (n) {
            var r = document.createRange();
            r.selectNodeContents(element(n));
            selectRange(r);
            return true;
        },
        execCommand: function (name, value) {
            return document.execCommand(name, false, value === null ? undefined : value);
        },
        pasteHtml: function (html) {
            return rangeInBody() ? document.execCommand('insertHTML', false, html) : false;
        },
        // The selected content moved into a new element of that tag, marked with the temporary id, and
        // selected; false when nothing is selected.
        wrapSelection: function (tag) {
            var r = currentRange();
            if (!r || r.collapsed || !document.body.contains(r.commonAncestorContainer))
                return false;
            clearTemporaryId();
            var wrapper = document.createElement(tag);
            wrapper.id = TEMPORARY_ID;
            wrapper.appendChild(r.extractContents());
            r.insertNode(wrapper);
            r.selectNodeContents(wrapper);
            selectRange(r);
            return true;
        },
        wholeSelectedElement: function () {
            var r = currentRange();
            return r ? handle(wholeSelectedElement(r)) : 0;
        },
        // A new element of that tag, marked with the temporary id, takes the element's place and content;
        // the element's attributes go with it.
        replaceTag: function (n, tag) {
            var old = element(n);
            clearTemporaryId();
            var node = document.createElement(tag);
            node.id = TEMPORARY_ID;
            while (old.firstChild)
                node.appendChild(old.firstChild);
            old.parentNode.replaceChild(node, old);
            return handle(node);
        },
        // Links the selection to an address no link of the document has and hands back the new links.
        createLinks: function (marker) {
            if (!document.execCommand('createLink', false, marker))
                return [];
            return handles(Array.prototype.filter.call(document.querySelectorAll('a'),
                                                       function (a) { return a.getAttribute('href') === marker; }));
        },
        // The element and its ancestors up to the body (left out), each as [handle, tag, class].
        ancestors: function (n) {
            var list = [];
            for (var node = element(n); node && node.tagName !== 'BODY'; node = node.parentElement)
                list.push([handle(node), node.tagName, node.getAttribute('class') || '']);
            return list;
        },
        attributeValues: function (n, names) {
            var node = element(n);
            return names.map(function (name) { return node.getAttribute(name); });
        },
        styleProperties: function (n, names) {
            var style = element(n).style;
            return names.map(function (name) { return style.getPropertyValue(name); });
        },
        setStyleProperties: function (n, pairs) {
            var style = element(n).style;
            pairs.forEach(function (pair) {
                if (pair[1])
                    style.setProperty(pair[0], pair[1]);
                else
                    style.removeProperty(pair[0]);
            });
            return true;
        },
        // Where the document's style sheets come from, in their order: [address, null] for a linked sheet,
        // ['', text] for a style element.
        styleSheetSources: function () {
            return Array.prototype.map.call(document.querySelectorAll('style, link[rel~="stylesheet" i]'),
                                            function (n) { return n.tagName === 'LINK' ? [n.href, null] : ['', n.textContent]; });
        },
        // The entries of a help contents page: for every OBJECT of the body, the values of its first and last
        // child elements named NAME and LOCAL (in any letters), as [name, local].
        contentsEntries: function () {
            if (!document.body)
                return [];
            return Array.prototype.map.call(document.body.getElementsByTagName('object'), function (o) {
                var found = ['', ''];
                [o.firstElementChild, o.lastElementChild].forEach(function (c) {
                    if (!c)
                        return;
                    var name = (c.getAttribute('name') || '').toUpperCase();
                    if (name === 'NAME')
                        found[0] = c.getAttribute('value') || '';
                    else if (name === 'LOCAL')
                        found[1] = c.getAttribute('value') || '';
                });
                return found;
            });
        },
        sheetInsertRule: function (n, rule, index) { element(n).sheet.insertRule(rule, index); return true; },
        sheetDeleteRule: function (n, index) {
            var sheet = element(n).sheet;
            if (!sheet || index >= sheet.cssRules.length)
                return false;
            sheet.deleteRule(index);
            return true;
        },
        // A table's rows, each as its cells [handle, row span, column span].
        tableLayout: function (n) {
            return Array.prototype.map.call(element(n).rows, function (row) {
                return Array.prototype.map.call(row.cells, function (c) { return [handle(c), c.rowSpan, c.colSpan]; });
            });
        },
        insertTableRow: function (n, index) { return handle(element(n).insertRow(index)); },
        insertTableCell: function (n, rowIndex, index, rowSpan, colSpan) {
            var cell = tableRow(n, rowIndex).insertCell(index);
            if (rowSpan > 1)
                cell.rowSpan = rowSpan;
            if (colSpan > 1)
                cell.colSpan = colSpan;
            return handle(cell);
        },
        deleteTableCell: function (n, rowIndex, index) { tableRow(n, rowIndex).deleteCell(index); return true; },
        insertText: function (value) { return document.execCommand('insertText', false, value); },
        queryCommandEnabled: function (name) { return document.queryCommandEnabled(name); },
        queryCommandState: function (name) { return document.queryCommandState(name); },
        // The enabled and checked state of each command, and the selection's type.
        commandStates: function (names) {
            var states = {};
            names.forEach(function (name) {
                var enabled = false, state = false;
                try {
                    enabled = document.queryCommandEnabled(name);
                    state = document.queryCommandState(name);
                } catch (e) {
                    enabled = false;
                }
                states[name] = [enabled, state];
            });
            return {states: states, selection: operations.selectionType()};
        }
    };

    Object.defineProperty(window, '__kshopBridge', {
        value: Object.freeze({
            call: function (doc, name, args) {
                if (doc && doc !== documentId)
                    return {dead: true};
                var op = operations[name];
                if (!op)
                    return {doc: documentId, error: 'unknown operation ' + name};
                try {
                    var result = op.apply(null, args || []);
                    return {doc: documentId, ok: result === undefined ? null : result};
                } catch (e) {
                    return {doc: documentId, error: String(e && e.message || e)};
                }
            }
        })
    });
})();
