-- The server edition's own functions. The first group is what the SQLite
-- demo's driver adds to SQLite (the login, raising an error, reading a save
-- document); the second group is the few SQLite functions the shared scripts,
-- searches and report templates call, with SQLite's meaning, so that one text
-- of each runs on both databases. These are the dialect differences of the
-- shared texts; nothing else of them changes.

-- The connection's login, as SQL Server's SUSER_SNAME() answers it.
CREATE OR REPLACE FUNCTION suser_sname() RETURNS text
LANGUAGE sql STABLE AS $$ SELECT session_user::text $$;

-- Fails the statement with `message` as its whole error text.
CREATE OR REPLACE FUNCTION cv_raise(message text) RETURNS void
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION USING MESSAGE = message; END $$;

-- The document, refused as the SQLite demo refuses it when it holds a
-- character reference to NUL ("&#0;", "&#x00;"), naming the attribute or
-- element that holds it: the text would otherwise be cut short unseen.
CREATE OR REPLACE FUNCTION cv_refuse_nul(doc text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    nul constant text := '&#[xX]?0+;';
    holder text;
BEGIN
    IF doc IS NULL OR doc !~ nul THEN
        RETURN doc;
    END IF;
    holder := coalesce(
        '属性' || substring(doc FROM '([A-Za-z_][A-Za-z0-9_.:-]*)\s*=\s*(?:"[^"]*' || nul || '|''[^'']*' || nul || ')'),
        '元素' || substring(doc FROM '<([A-Za-z_][A-Za-z0-9_.:-]*)[^<>]*>[^<]*' || nul) || '的文本',
        '文本');
    PERFORM cv_raise('XML文档的' || holder || '含有NUL字符，文本不能含有NUL字符。');
    RETURN doc;
END $$;

-- One row per element the XPath `path` selects in the document: its position
-- (from 1), and its attributes as a JSON object of texts. A NULL document
-- gives no rows; a malformed one fails the statement.
CREATE OR REPLACE FUNCTION cv_xml_rows(doc text, path text) RETURNS TABLE (ord bigint, attrs jsonb)
LANGUAGE sql IMMUTABLE AS $$
    SELECT e.ord,
           -- One pass over each element's attributes (an XPath call per
           -- attribute parsed the element again each time).
           coalesce((SELECT jsonb_object_agg(a.name, a.value)
                     FROM XMLTABLE('/*/@*' PASSING e.node
                                   COLUMNS name text PATH 'name(.)', value text PATH 'string(.)') AS a),
                    '{}'::jsonb)
    FROM unnest(xpath(path, xmlparse(DOCUMENT regexp_replace(cv_refuse_nul(doc), '^\s*<\?xml[^>]*\?>', ''))))
         WITH ORDINALITY AS e(node, ord)
$$;

-- SQLite's date() and datetime() for the modifiers the demo's texts use:
-- 'now' (the server's local time), 'localtime' and 'utc' (nothing to do:
-- the server's clock is the local one), 'start of day', 'start of month',
-- 'start of year', and '+N unit' or '-N unit' (days, hours, minutes, ...).
-- What SQLite cannot read gives NULL, as there.
CREATE OR REPLACE FUNCTION cv_sqlite_time(args text[]) RETURNS timestamp(0)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    t timestamp;
    m text;
BEGIN
    IF args[1] IS NULL THEN
        RETURN NULL;
    END IF;
    t := CASE WHEN lower(args[1]) = 'now' THEN localtimestamp ELSE CAST(args[1] AS timestamp) END;
    FOREACH m IN ARRAY coalesce(args[2:], '{}') LOOP
        m := lower(trim(m));
        IF m IN ('localtime', 'utc') THEN
            CONTINUE;
        ELSIF m LIKE 'start of %' THEN
            t := date_trunc(substr(m, 10), t);
        ELSE
            t := t + CAST(m AS interval);
        END IF;
    END LOOP;
    RETURN date_trunc('second', t);
EXCEPTION WHEN invalid_datetime_format OR datetime_field_overflow OR invalid_parameter_value THEN
    RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION datetime(VARIADIC args text[]) RETURNS timestamp(0)
LANGUAGE sql STABLE AS $$ SELECT cv_sqlite_time(args) $$;

CREATE OR REPLACE FUNCTION date(VARIADIC args text[]) RETURNS date
LANGUAGE sql STABLE AS $$ SELECT cv_sqlite_time(args)::date $$;

-- SQLite's strftime for the directives the report templates use
-- (%Y %m %d %H %M %S): of a time, or of the server's local time now.
CREATE OR REPLACE FUNCTION strftime(format text, value timestamp) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT to_char(value, replace(replace(replace(replace(replace(replace(format,
        '%Y', 'YYYY'), '%m', 'MM'), '%d', 'DD'), '%H', 'HH24'), '%M', 'MI'), '%S', 'SS'))
$$;

CREATE OR REPLACE FUNCTION strftime(format text, now text, modifier text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT strftime(format, CASE WHEN now = 'now' THEN localtimestamp(0) ELSE CAST(now AS timestamp) END)
$$;

-- SQLite's julianday: days since noon in Greenwich on 24 November 4714 BC.
CREATE OR REPLACE FUNCTION julianday(value timestamp) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$
    SELECT extract(epoch FROM value) / 86400.0 + 2440587.5
$$;

-- SQLite's printf for the one pattern the templates use, '%.Nf'.
CREATE OR REPLACE FUNCTION printf(format text, value numeric) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN value IS NULL THEN NULL
                ELSE trim(to_char(round(value, substring(format FROM '%\.(\d+)f')::int),
                                  'FM999999999999990' || rpad('.', 1 + substring(format FROM '%\.(\d+)f')::int, '0')))
           END
$$;

-- SQLite's instr: the 1-based position of `needle` in `haystack`, 0 if absent.
CREATE OR REPLACE FUNCTION instr(haystack text, needle text) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT strpos(haystack, needle) $$;

-- What the procedures need of SQLite's lenient casts: a document's attribute
-- as SQLite's CAST(x AS INTEGER) and CAST(x AS REAL) read it (the leading
-- number, 0 when there is none; NULL stays NULL) ...
CREATE OR REPLACE FUNCTION cv_int(value text) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN value IS NULL THEN NULL
                ELSE coalesce(trunc(substring(trim(value) FROM '^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?')::numeric)::bigint, 0)
           END
$$;

CREATE OR REPLACE FUNCTION cv_number(value text) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN value IS NULL THEN NULL
                ELSE coalesce(substring(trim(value) FROM '^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?')::numeric, 0)
           END
$$;

-- ... and SQLite's datetime(x): the time, or NULL when the text is none.
CREATE OR REPLACE FUNCTION cv_datetime(value text) RETURNS timestamp(0)
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF value IS NULL OR value !~ '^\d{4}-\d{2}-\d{2}([ T]\d{2}:\d{2}(:\d{2}(\.\d+)?)?)?$' THEN
        RETURN NULL;
    END IF;
    RETURN CAST(value AS timestamp(0));
EXCEPTION WHEN datetime_field_overflow OR invalid_datetime_format THEN
    RETURN NULL;
END $$;

-- One save of each procedure at a time, as on the SQLite demo, whose writers
-- take turns: a save's checks see every save of the same procedure committed
-- before it, so two terminals racing for the same application cannot both
-- win. The three procedures write tables of their own (and keys that differ),
-- so they need not wait for each other. Held to the end of the transaction.
CREATE OR REPLACE FUNCTION cv_lock_saves(procedure_name text) RETURNS void
LANGUAGE sql AS $$ SELECT pg_advisory_xact_lock(43564456, hashtext(lower(procedure_name))) $$;

-- The document's save key (the root's SaveKey), NULL when it has none.
CREATE OR REPLACE FUNCTION cv_save_key(doc text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT nullif(trim(attrs->>'SaveKey'), '') FROM cv_xml_rows(doc, '/Root')
$$;

-- The SQLite demo's checking functions (SqliteCheckFunctions.h), for the
-- procedures' number checks and save keys:
-- a document's text as a decimal of a column with `precision` digits,
-- `scale` of them after the point ("-?digits(.digits)?", nothing else); NULL
-- when it is none or does not fit ...
CREATE OR REPLACE FUNCTION cv_decimal(value text, "precision" integer, scale integer) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    number numeric;
BEGIN
    IF value IS NULL OR value !~ '^-?[0-9]+(\.[0-9]+)?$' OR scale < 0 OR scale > 15
       OR "precision" <= scale OR "precision" > 18
       OR length(ltrim(substring(value FROM '^-?([0-9]+)'), '0')) > "precision" - scale THEN
        RETURN NULL;
    END IF;
    number := CAST(value AS numeric);
    IF round(number, scale) <> number THEN
        RETURN NULL;
    END IF;
    RETURN round(number, scale);
END $$;

-- ... the SHA-256 of a text's UTF-8 bytes, 64 hex digits ...
CREATE OR REPLACE FUNCTION cv_sha256(value text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT encode(sha256(convert_to(value, 'UTF8')), 'hex') $$;

-- ... and a text's length as NVARCHAR counts it, in UTF-16 units.
CREATE OR REPLACE FUNCTION cv_nchar_length(value text) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
    SELECT char_length(value)
           + (SELECT count(*)::integer FROM regexp_matches(value, '[\U00010000-\U0010FFFF]', 'g'))
$$;

-- A text without the blanks of any kind around it (tab, line break, no-break
-- space, ideographic space, ...), NULL when nothing else is left.
CREATE OR REPLACE FUNCTION cv_visible(value text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT nullif(btrim(value, ' ' || chr(9) || chr(10) || chr(11) || chr(12) || chr(13) || chr(133)
                               || chr(160) || chr(5760) || chr(8192) || chr(8193) || chr(8194)
                               || chr(8195) || chr(8196) || chr(8197) || chr(8198) || chr(8199)
                               || chr(8200) || chr(8201) || chr(8202) || chr(8203) || chr(8232)
                               || chr(8233) || chr(8239) || chr(8287) || chr(12288) || chr(65279)), '')
$$;
