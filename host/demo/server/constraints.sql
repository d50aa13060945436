-- The SQLite demo's refusal of a reference to a patient, visit, drug or
-- member of staff that does not exist (DemoConstraints.h), in its words:
--   表VDZ1（VDZ01=12）的列VAA07引用的就诊不存在（VAC1.VAA07=0）
-- checked before the server's own foreign keys, which stay. Every table with
-- a reference gets the trigger. (The length and control-character checks of
-- the SQLite demo have no counterpart here: VARCHAR(n) counts characters.)
CREATE OR REPLACE FUNCTION cv_check_references() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    fields jsonb := to_jsonb(NEW);
    key_column text;
    ref record;
    present boolean;
BEGIN
    SELECT a.attname INTO key_column
    FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0]
    WHERE i.indrelid = TG_RELID AND i.indisprimary;
    FOR ref IN
        SELECT a.attname AS col, t.relname AS ref_table, b.attname AS ref_col
        FROM pg_constraint c
        JOIN pg_class t ON t.oid = c.confrelid
        JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = c.conkey[1]
        JOIN pg_attribute b ON b.attrelid = c.confrelid AND b.attnum = c.confkey[1]
        WHERE c.conrelid = TG_RELID AND c.contype = 'f'
        ORDER BY a.attnum
    LOOP
        CONTINUE WHEN fields->>ref.col IS NULL;
        EXECUTE format('SELECT EXISTS (SELECT 1 FROM %I WHERE %I = $1)', ref.ref_table, ref.ref_col)
            INTO present USING (fields->>ref.col)::bigint;
        IF NOT present THEN
            PERFORM cv_raise(format('表%s（%s=%s）的列%s引用的%s不存在（%s.%s=%s）',
                upper(TG_TABLE_NAME), upper(key_column), fields->>key_column, upper(ref.col),
                CASE upper(ref.ref_table) WHEN 'VAA1' THEN '患者' WHEN 'VAC1' THEN '就诊'
                                          WHEN 'BBY1' THEN '药品' WHEN 'BCE1' THEN '职工'
                                          ELSE '记录' END,
                upper(ref.ref_table), upper(ref.ref_col), fields->>ref.col));
        END IF;
    END LOOP;
    RETURN NEW;
END $$;

DO $$
DECLARE
    t regclass;
BEGIN
    FOR t IN SELECT DISTINCT c.conrelid::regclass FROM pg_constraint c
             JOIN pg_namespace n ON n.oid = c.connamespace
             WHERE c.contype = 'f' AND n.nspname = current_schema()
    LOOP
        EXECUTE format('CREATE TRIGGER cv_references BEFORE INSERT OR UPDATE ON %s '
                       'FOR EACH ROW EXECUTE FUNCTION cv_check_references()', t);
    END LOOP;
END $$;

-- Row versions: a table with a RowVersion column raises it with every update
-- that leaves it as it was, as the SQLite demo's triggers do.
CREATE OR REPLACE FUNCTION cv_raise_row_version() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.rowversion IS NOT DISTINCT FROM OLD.rowversion THEN
        NEW.rowversion := OLD.rowversion + 1;
    END IF;
    RETURN NEW;
END $$;

DO $$
DECLARE
    t text;
BEGIN
    FOR t IN SELECT c.table_name FROM information_schema.columns c
             WHERE c.table_schema = current_schema() AND c.column_name = 'rowversion'
    LOOP
        EXECUTE format('CREATE TRIGGER cv_row_version BEFORE UPDATE ON %I '
                       'FOR EACH ROW EXECUTE FUNCTION cv_raise_row_version()', t);
    END LOOP;
END $$;
